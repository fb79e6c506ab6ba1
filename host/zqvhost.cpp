// zqvhost: the command-line front of the emulated host.
#include <iostream>
#include <string>
#include <vector>

#include "host/HostCommandLine.h"

int main(int argc, char** argv) {
  return zqvhost::RunZqvhost(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout, std::cerr);
}
