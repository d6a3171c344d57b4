#include "desktop/item.h"

namespace calventa::desktop {

void to_json(nlohmann::ordered_json& j, const Item& item) {
  j = nlohmann::ordered_json::object();
  j["id"] = item.ID;
  j["name"] = item.Name;
  j["path"] = item.Path;
  j["pathURI"] = item.PathURI;
  if (!item.ClassifierText.empty()) j["classifierText"] = item.ClassifierText;
  j["source"] = item.Source;
  j["kind"] = item.Kind;
  j["category"] = item.Category;
  j["extension"] = item.Extension;
  j["isDirectory"] = item.IsDirectory;
  j["modifiedUnix"] = item.ModifiedUnix;
  j["iconDataURI"] = item.IconDataURI;
}

void to_json(nlohmann::ordered_json& j, const Snapshot& s) {
  j = nlohmann::ordered_json::object();
  j["items"] = nlohmann::ordered_json::array();
  for (const auto& item : s.Items) j["items"].push_back(item);
  j["ready"] = s.Ready;
  j["watching"] = s.Watching;
  j["error"] = s.Error;
  j["lastUpdatedLabel"] = s.LastUpdatedLabel;
  j["userDesktopPath"] = s.UserDesktopPath;
  j["publicDesktopPath"] = s.PublicDesktopPath;
}

}  // namespace calventa::desktop
