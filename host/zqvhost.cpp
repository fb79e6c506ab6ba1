// zqvhost: the command-line front of the emulated host.
#include <iostream>
#include <string>
#include <vector>

#include "host/HostCommandLine.h"
#include "host/HostConsole.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "console") return zqvhost::RunHostConsole(args, std::cin, std::cout, std::cerr);
  return zqvhost::RunHostCommandLine(args, std::cout, std::cerr);
}
