// zqvhost: the command-line front of the emulated host.
#include <iostream>
#include <string>
#include <vector>

#include "host/HostCommandLine.h"
#include "host/HostConsole.h"
#include "host/HostDemo.h"
#include "host/HostScenario.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "console") return zqvhost::RunHostConsole(args, std::cin, std::cout, std::cerr);
  if (!args.empty() && args[0] == "scenario") return zqvhost::RunHostScenario(args, std::cin, std::cout, std::cerr);
  if (!args.empty() && args[0] == "demo") return zqvhost::RunHostDemo(args, std::cin, std::cout, std::cerr);
  return zqvhost::RunHostCommandLine(args, std::cout, std::cerr);
}
