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

std::string parseArgs(const std::vector<std::string>& args,
                      const std::vector<std::pair<std::string, std::string*>>& options,
                      std::vector<std::string>& positional) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--", 0) != 0) {
      positional.push_back(a);
      continue;
    }
    std::string name = a, value;
    bool inlineValue = false;
    if (auto eq = a.find('='); eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      inlineValue = true;
    }
    std::string* target = nullptr;
    for (const auto& [option, where] : options)
      if (option == name) target = where;
    if (!target) return "unknown option " + a;
    if (!inlineValue) {
      if (i + 1 >= args.size()) return name + " needs a value";
      value = args[++i];
    }
    *target = value;
  }
  return "";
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
