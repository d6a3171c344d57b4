// Decoding JSON onto existing records, the way our files are read: keys match
// regardless of letter case (a later key wins), unknown keys are ignored, null
// leaves a field as it is, and a value of the wrong type is an error.
#pragma once

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "common/strings.h"

namespace calventa::app::jsonfields {

using json = nlohmann::ordered_json;

inline const char* typeName(const json& v) { return v.type_name(); }

inline Error typeError(const json& v, std::string_view field, const char* want) {
  return errorf("cannot decode %s into field %s of type %s", typeName(v),
                std::string(field).c_str(), want);
}

// Calls fn(value) for every key of obj that names field, in document order.
template <class Fn>
Status eachField(const json& obj, std::string_view field, Fn fn) {
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    if (!equalFoldAscii(it.key(), field)) continue;
    Status st = fn(it.value());
    if (!st) return st;
  }
  return Status::Ok();
}

inline Status decodeString(const json& v, std::string& out, std::string_view field) {
  if (v.is_null()) return Status::Ok();
  if (!v.is_string()) return typeError(v, field, "string");
  out = v.get<std::string>();
  return Status::Ok();
}

// Integers only: 1.0, 1e2 and numbers beyond 64 bits are errors.
inline Status decodeInt(const json& v, int64_t& out, std::string_view field) {
  if (v.is_null()) return Status::Ok();
  if (v.is_number_unsigned()) {
    auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
      return errorf("number %llu overflows field %s", static_cast<unsigned long long>(u),
                    std::string(field).c_str());
    out = static_cast<int64_t>(u);
    return Status::Ok();
  }
  if (v.is_number_integer()) {
    out = v.get<int64_t>();
    return Status::Ok();
  }
  return typeError(v, field, "integer");
}

inline Status decodeDouble(const json& v, double& out, std::string_view field) {
  if (v.is_null()) return Status::Ok();
  if (!v.is_number()) return typeError(v, field, "number");
  out = v.get<double>();
  return Status::Ok();
}

// A list replaces the old one; null empties it; a null entry is "".
inline Status decodeStringList(const json& v, std::vector<std::string>& out,
                               std::string_view field) {
  if (v.is_null()) {
    out.clear();
    return Status::Ok();
  }
  if (!v.is_array()) return typeError(v, field, "list of strings");
  std::vector<std::string> list;
  list.reserve(v.size());
  for (const auto& e : v) {
    std::string s;
    Status st = decodeString(e, s, field);
    if (!st) return st;
    list.push_back(std::move(s));
  }
  out = std::move(list);
  return Status::Ok();
}

// Parses text; a syntax error is returned, never thrown.
inline Result<json> parse(std::string_view text) {
  try {
    return json::parse(text.begin(), text.end());
  } catch (const json::exception& e) {
    // "[json.exception.parse_error.101] parse error at ..." without the tag.
    std::string what = e.what();
    if (what.rfind("[json.exception.", 0) == 0) {
      auto close = what.find("] ");
      if (close != std::string::npos) what.erase(0, close + 2);
    }
    return Error(what);
  }
}

// The encoder's output for our files: two-space indent, invalid UTF-8 replaced.
inline std::string dumpIndented(const json& j) {
  return j.dump(2, ' ', false, json::error_handler_t::replace);
}

}  // namespace calventa::app::jsonfields
