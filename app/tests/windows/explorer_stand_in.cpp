// Stands in for explorer.exe in the share tests: appends its own command line
// (UTF-8, one line) to the file named by QUILVO_EXPLORER_LOG, so a test can
// read exactly what Explorer would have been asked to show.

#include <windows.h>

#include <cstdio>
#include <string>

int main() {
  wchar_t log[MAX_PATH];
  if (GetEnvironmentVariableW(L"QUILVO_EXPLORER_LOG", log, MAX_PATH) == 0) return 2;
  const wchar_t* commandLine = GetCommandLineW();
  const int size = WideCharToMultiByte(CP_UTF8, 0, commandLine, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(size > 0 ? size - 1 : 0, '\0');
  WideCharToMultiByte(CP_UTF8, 0, commandLine, -1, utf8.data(), size, nullptr, nullptr);
  FILE* out = _wfopen(log, L"ab");
  if (!out) return 3;
  std::fprintf(out, "%s\n", utf8.c_str());
  std::fclose(out);
  return 1;  // as Explorer does, even when it worked
}
