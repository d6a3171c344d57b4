// calventactl: the command-line companion of Calventa.
#include <cstdio>
#include <iostream>

#include "commands.h"

namespace calventactl {

static std::vector<Command>& registry() {
  static std::vector<Command> all;
  return all;
}

CommandRegistration::CommandRegistration(std::string name, std::string usage, CommandFn run) {
  registry().push_back(Command{std::move(name), std::move(usage), std::move(run)});
}

const std::vector<Command>& commands() { return registry(); }

void printLine(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

int fail(const std::string& message) {
  std::cerr << "calventactl: " << message << std::endl;
  return 1;
}

}  // namespace calventactl

static void usage(std::FILE* out) {
  std::fprintf(out, "usage: calventactl COMMAND [ARGS...]\n\ncommands:\n");
  for (const auto& c : calventactl::commands()) std::fprintf(out, "  %s\n", c.usage.c_str());
}

int main(int argc, char** argv) {
  if (argc < 2) {
    usage(stderr);
    return 1;
  }
  std::string name = argv[1];
  if (name == "-h" || name == "--help" || name == "help") {
    usage(stdout);
    return 0;
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  for (const auto& c : calventactl::commands())
    if (c.name == name) return c.run(args);
  std::fprintf(stderr, "calventactl: unknown command %s\n", name.c_str());
  usage(stderr);
  return 1;
}
