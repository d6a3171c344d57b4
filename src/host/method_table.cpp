/*
 * Finds a method by name, turns its JSON arguments into typed values and runs its handler.
 * MethodTable::call walks the declared types in order and passes each position to decodeArg, whose
 * first error ends the call before the handler runs. The constructor fills the table and no method
 * changes it afterwards.
 */
#include "host/method_table.h"

#include <cmath>
#include <limits>

#include "common/strings.h"

namespace calventa::host {

using nlohmann::ordered_json;

namespace {

const char* expected(ArgType type) {
  switch (type) {
    case ArgType::String: return "a string";
    case ArgType::Integer: return "an integer";
    case ArgType::Boolean: return "a boolean";
    case ArgType::StringList: return "a list of strings";
    case ArgType::FolderList: return "a list of folders";
    case ArgType::ObjectList: return "a list of objects";
  }
  return "a value";
}

}  // namespace

Result<Arg> decodeArg(const std::string& method, const ordered_json& args, size_t index,
                      ArgType type) {
  // The message counts from 1: index 0 of a method "m" that wants an integer gives "m: argument 1
  // must be an integer".
  auto refuse = [&] {
    return errorf("%s: argument %zu must be %s", method.c_str(), index + 1, expected(type));
  };
  // A missing argument is refused even for the list types, which accept an explicit null.
  if (!args.is_array() || args.size() <= index) return refuse();
  const ordered_json& v = args[index];
  switch (type) {
    case ArgType::String:
      if (!v.is_string()) return refuse();
      return Arg(v.get<std::string>());
    case ArgType::Integer:
      // This test must come first: is_number_integer is also true for unsigned values, and 2^63
      // read as int64_t would turn negative.
      if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return refuse();
        return Arg(static_cast<int64_t>(u));
      }
      if (v.is_number_integer()) return Arg(v.get<int64_t>());
      if (v.is_number_float()) {
        // Only a whole number inside the 64-bit range converts; outside it the
        // conversion itself would be undefined. 2^63 is the first double past it.
        double d = v.get<double>();
        // 3.0 passes as 3 and 3.5 is refused. The lower bound is inclusive because -2^63 is itself
        // an int64_t.
        if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
          return refuse();
        return Arg(static_cast<int64_t>(d));
      }
      return refuse();
    case ArgType::Boolean:
      if (!v.is_boolean()) return refuse();
      return Arg(v.get<bool>());
    case ArgType::StringList: {
      std::vector<std::string> out;
      if (v.is_null()) return Arg(out);
      if (!v.is_array()) return refuse();
      for (const auto& e : v) {
        if (!e.is_string()) return refuse();
        out.push_back(e.get<std::string>());
      }
      return Arg(out);
    }
    case ArgType::FolderList:
      if (v.is_null()) return Arg(ordered_json::array());
      if (!v.is_array()) return refuse();
      return Arg(v);
    case ArgType::ObjectList:
      if (v.is_null()) return Arg(ordered_json::array());
      if (!v.is_array()) return refuse();
      for (const auto& e : v)
        if (!e.is_object()) return refuse();
      return Arg(v);
  }
  return refuse();
}

MethodTable::MethodTable(std::vector<BoundMethod> methods) {
  for (auto& m : methods) {
    // The key is a copy because m, its name included, is moved in the same emplace. Of two methods
    // with one name the first stays, since emplace does not replace.
    std::string name = m.name;
    methods_.emplace(std::move(name), std::move(m));
  }
}

std::vector<std::string> MethodTable::names() const {
  std::vector<std::string> out;
  for (const auto& [name, m] : methods_) out.push_back(name);
  return out;
}

Result<ordered_json> MethodTable::call(const std::string& name, const ordered_json& args) const {
  auto it = methods_.find(name);
  if (it == methods_.end()) return errorf("unknown method %s", quote(name).c_str());
  const BoundMethod& m = it->second;
  Args decoded;
  // Only declared positions are read, so surplus arguments are ignored, and a method that declares
  // none runs whatever args holds.
  for (size_t i = 0; i < m.argTypes.size(); ++i) {
    auto arg = decodeArg(name, args, i, m.argTypes[i]);
    if (!arg) return arg.error();
    decoded.push_back(std::move(*arg));
  }
  return m.handler(decoded);
}

}  // namespace calventa::host
