// zqvhost on Windows: the wide-character entry point hands the arguments on
// as UTF-8, the host's form of text on every platform.
#include <iostream>
#include <string>
#include <vector>

#include "host/HostCommandLine.h"
#include "host/win/WideText.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(zqvhost::Utf8FromWide(argv[i]));
  return zqvhost::RunZqvhost(args, std::cin, std::cout, std::cerr);
}
