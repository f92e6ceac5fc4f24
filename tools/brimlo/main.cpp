#include <iostream>
#include <string>
#include <vector>

#include "cli_commands.h"

#ifdef _WIN32
#include "brimlo/util/windows_api.h"
// After windows.h, which it needs.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

#include "brimlo/util/windows_text.h"

namespace {

// The command line as UTF-8: Windows hands main() its arguments in the
// system's code page, which cannot hold every file name.
std::vector<std::string> arguments() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; wide != nullptr && i < count; ++i) {
    args.push_back(brimlo::windows::narrow(wide[i]));
  }
  LocalFree(wide);
  return args;
}

}  // namespace

int main() {
  // The output is UTF-8 JSON Lines and reports meant for other programs:
  // the same bytes as on every other system, without "\r" before each "\n".
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  return brimlo::tool::runCli(arguments(), std::cout, std::cerr);
}

#else

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return brimlo::tool::runCli(args, std::cout, std::cerr);
}

#endif
