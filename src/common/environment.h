// The process environment behind an interface, so code that reads variables
// can be given a fixed set in tests instead of changing the real one.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace calventa {

class Environment {
 public:
  virtual ~Environment() = default;
  // Nothing when the variable is unset.
  virtual std::optional<std::string> get(std::string_view name) const = 0;
};

// The real environment of this process.
const Environment& processEnvironment();

// A fixed set of variables.
class MapEnvironment final : public Environment {
 public:
  MapEnvironment() = default;
  explicit MapEnvironment(std::map<std::string, std::string, std::less<>> vars)
      : vars_(std::move(vars)) {}
  std::optional<std::string> get(std::string_view name) const override {
    auto it = vars_.find(name);
    if (it == vars_.end()) return std::nullopt;
    return it->second;
  }
  void set(const std::string& name, const std::string& value) { vars_[name] = value; }
  void unset(std::string_view name) {
    auto it = vars_.find(name);
    if (it != vars_.end()) vars_.erase(it);
  }

 private:
  std::map<std::string, std::string, std::less<>> vars_;
};

}  // namespace calventa
