#include "common/environment.h"

#include <cstdlib>

namespace calventa {

namespace {

class ProcessEnvironment final : public Environment {
 public:
  std::optional<std::string> get(std::string_view name) const override {
    const char* v = std::getenv(std::string(name).c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  }
};

}  // namespace

const Environment& processEnvironment() {
  static const ProcessEnvironment env;
  return env;
}

}  // namespace calventa
