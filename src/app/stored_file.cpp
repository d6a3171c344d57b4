#include "app/stored_file.h"

#include <map>
#include <mutex>

#include "common/debug_log.h"
#include "common/strings.h"

namespace calventa::app {

std::string describeFallbacks(const std::vector<Fallback>& fallbacks) {
  std::string out;
  for (const auto& f : fallbacks) {
    if (!out.empty()) out += "; ";
    out += f.key + ": " + f.reason;
  }
  return out;
}

void logStoredFileProblems(const std::string& path, const std::string& problems) {
  static std::mutex mu;
  static std::map<std::string, std::string> lastLogged;
  if (!debugLogOpen()) return;  // nothing counts as told until it was written
  {
    std::lock_guard lock(mu);
    std::string& last = lastLogged[path];
    if (last == problems) return;
    last = problems;
  }
  if (!problems.empty()) debugPrintf("%s: %s", path.c_str(), problems.c_str());
}

namespace {

bool onlyWhiteSpace(std::string_view s) {
  return trimSpace(s).empty();
}

Status refuse(const char* what, const std::string& why) {
  return errorf("cannot save %s: %s; the file was left as it is (fix it or move it away)", what,
                why.c_str());
}

}  // namespace

Status fitsReadLimit(std::string_view encoded, size_t limit, const char* what) {
  if (encoded.size() <= limit) return Status::Ok();
  return errorf("cannot save %s: %s is more than the %s that can be read back", what,
                formatByteSize(encoded.size()).c_str(), formatByteSize(limit).c_str());
}

Status guardReplace(const std::string& path, size_t limit, const char* what,
                    const std::function<ContentCheck(std::string_view)>& check) {
  ReadFailure why = ReadFailure::None;
  auto current = readRegularFile(path, limit, &why);
  if (!current) {
    if (why == ReadFailure::NotFound) return Status::Ok();
    return refuse(what, current.message());
  }
  if (onlyWhiteSpace(*current)) return Status::Ok();  // nothing in it to lose
  ContentCheck found = check(*current);
  if (!found.unusable.ok())
    return refuse(what, strprintf("%s is not valid: %s", path.c_str(),
                                  found.unusable.message().c_str()));
  if (!found.fallbacks.empty()) {
    // The values that fell back are about to be replaced: keep the original.
    auto copy = keepCopyAside(path, *current);
    if (!copy) return refuse(what, copy.message());
    debugPrintf("%s: kept the previous content as %s before replacing values that fell back (%s)",
                path.c_str(), copy->c_str(), describeFallbacks(found.fallbacks).c_str());
  }
  return Status::Ok();
}

}  // namespace calventa::app
