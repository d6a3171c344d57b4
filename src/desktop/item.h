// Inventory items and snapshots: the JSON the page reads under "desktop".
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace calventa::desktop {

struct Item {
  std::string ID;
  std::string Name;
  std::string Path;
  std::string PathURI;
  std::string ClassifierText;
  std::string Source;
  std::string Kind;
  std::string Category;
  std::string Extension;
  bool IsDirectory = false;
  int64_t ModifiedUnix = 0;
  // An icon address of the service's IconStore, or a data URI.
  std::string IconDataURI;
  // What an application entry runs (program and arguments), to know two
  // entries of one application apart from their names; not sent to the page.
  std::string LaunchKey;
};

struct Snapshot {
  std::vector<Item> Items;
  bool Ready = false;
  bool Watching = false;
  std::string Error;
  std::string LastUpdatedLabel;
  std::string UserDesktopPath;
  std::string PublicDesktopPath;
};

void to_json(nlohmann::ordered_json& j, const Item& item);
void to_json(nlohmann::ordered_json& j, const Snapshot& snapshot);

}  // namespace calventa::desktop
