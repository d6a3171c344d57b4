// The methods the page may call, as one table of name, argument types and
// handler. Arguments arrive as a JSON array and are checked against the
// types before any handler runs.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace calventa::host {

enum class ArgType {
  String,
  Integer,     // a number without a fractional part
  Boolean,
  StringList,  // null is the empty list
  FolderList,  // a JSON array of folders, kept as JSON; null is the empty list
  ObjectList,  // a JSON array of objects, kept as JSON; null is the empty list
};

using Arg = std::variant<std::string, int64_t, bool, std::vector<std::string>, nlohmann::ordered_json>;
using Args = std::vector<Arg>;

struct BoundMethod {
  std::string name;
  std::vector<ArgType> argTypes;
  std::function<Result<nlohmann::ordered_json>(const Args&)> handler;
};

class MethodTable {
 public:
  MethodTable() = default;
  explicit MethodTable(std::vector<BoundMethod> methods);

  bool has(const std::string& name) const { return methods_.count(name) > 0; }
  std::vector<std::string> names() const;
  Result<nlohmann::ordered_json> call(const std::string& name, const nlohmann::ordered_json& args) const;

 private:
  std::map<std::string, BoundMethod> methods_;
};

// Checks argument index of method against its type.
Result<Arg> decodeArg(const std::string& method, const nlohmann::ordered_json& args, size_t index,
                      ArgType type);

}  // namespace calventa::host
