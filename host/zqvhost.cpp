// zqvhost: the command-line front of the emulated host.
#include <iostream>
#include <string>
#include <vector>

#include "host/HostCommandLine.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return zqvhost::RunHostCommandLine(args, std::cout, std::cerr);
}
