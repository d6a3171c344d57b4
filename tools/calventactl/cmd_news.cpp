// calventactl news [CATEGORY...]: fetches the feeds and prints the briefing.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "commands.h"
#include "common/strings.h"
#include "sidebar/news.h"

namespace {

int runNews(const std::vector<std::string>& args) {
  using namespace calventa;
  sidebar::ServiceConfig config;
  std::vector<std::string> categories;
  const auto& known = sidebar::KnownNewsCategories();
  std::vector<std::string> words;
  std::string error = calventactl::parseArgs(
      args, {{"--bbc-base", &config.bbcBase}, {"--techcrunch-base", &config.techcrunchBase}}, words);
  if (!error.empty()) return calventactl::fail(error);
  for (const std::string& a : words) {
    std::string key = toLowerAscii(trimSpace(a));
    if (std::find(known.begin(), known.end(), key) == known.end()) {
      std::string list;
      for (const auto& k : known) list += (list.empty() ? "" : ", ") + k;
      return calventactl::fail("unknown news category " + quote(a) + " (known: " + list + ")");
    }
    categories.push_back(key);
  }

  sidebar::HttpClient client(config.httpTimeout);
  auto news = sidebar::fetchNews(client, config, categories);
  if (!news) return calventactl::fail(news.message());
  nlohmann::ordered_json j = *news;
  calventactl::printLine(j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  return 0;
}

calventactl::CommandRegistration reg(
    "news", "news [CATEGORY...] [--bbc-base URL] [--techcrunch-base URL]", runNews);

}  // namespace
