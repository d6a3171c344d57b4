// Subcommands of calventactl. Each lives in its own cmd_<name>.cpp and
// registers itself with a static CommandRegistration.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace calventactl {

// Gets the arguments after the subcommand name; returns the exit status.
// Output goes to stdout, errors to stderr (exit status 1).
using CommandFn = std::function<int(const std::vector<std::string>& args)>;

struct Command {
  std::string name;
  std::string usage;  // one line: "state", "weather QUERY [--geocoding-base URL] ..."
  CommandFn run;
};

struct CommandRegistration {
  CommandRegistration(std::string name, std::string usage, CommandFn run);
};

const std::vector<Command>& commands();

// Prints text (JSON) followed by a newline to stdout.
void printLine(const std::string& text);
// Prints "calventactl: message" to stderr and returns 1.
int fail(const std::string& message);

// Reads "--name VALUE" and "--name=VALUE" for the options given into their
// targets and the other arguments into positional. Gives an error text
// ("unknown option --x", "--x needs a value"), or an empty one.
std::string parseArgs(const std::vector<std::string>& args,
                      const std::vector<std::pair<std::string, std::string*>>& options,
                      std::vector<std::string>& positional);

// Sends message ("expand", "collapse", "quit", "settings") to the running
// shell process; 0 when it answered "ok".
int askShell(const std::string& message);

}  // namespace calventactl
