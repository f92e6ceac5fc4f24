#pragma once

// Starting another process from a test, the same way on POSIX and Windows:
// tests that need a second process (a lock held across processes, the
// command-line tool, a process killed while it writes) run a program and look
// at its exit status and output.

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include "brimlo/util/windows_api.h"
#include "brimlo/util/windows_text.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace brimlo::testing {

/// The running test program.
inline std::filesystem::path currentExecutable() {
#ifdef _WIN32
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) return std::filesystem::path(path.substr(0, length));
    path.resize(path.size() * 2);
  }
#else
  return std::filesystem::read_symlink("/proc/self/exe");
#endif
}

/// Sets (or with an empty value, removes) a variable of this process's
/// environment, which the processes it starts inherit.
inline void setEnvironment(const std::string& name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name.c_str(), value.c_str());
#else
  if (value.empty()) {
    unsetenv(name.c_str());
  } else {
    setenv(name.c_str(), value.c_str(), 1);
  }
#endif
}

namespace detail {

#ifdef _WIN32
// One argument as the C runtime of the child splits its command line:
// quoted, with backslashes doubled only where they precede a quote.
inline std::wstring quoteArgument(const std::wstring& arg) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

inline std::wstring commandLine(const std::filesystem::path& program, const std::vector<std::string>& args) {
  std::wstring line = quoteArgument(program.wstring());
  for (const std::string& arg : args) line += L" " + quoteArgument(windows::widen(arg));
  return line;
}

inline HANDLE openForChild(const std::filesystem::path& path) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(path.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

/// Starts `program` with the given standard handles (inherited); returns the
/// process, or a null process handle when it could not be started.
inline PROCESS_INFORMATION startProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                                        HANDLE out, HANDLE err) {
  std::wstring line = commandLine(program, args);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.wstring().c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return PROCESS_INFORMATION{};
  }
  CloseHandle(process.hThread);
  process.hThread = nullptr;
  return process;
}

/// Waits for the process and closes it; returns its exit status, or -1.
inline int waitForExit(HANDLE process) {
  WaitForSingleObject(process, INFINITE);
  DWORD status = 0;
  const BOOL known = GetExitCodeProcess(process, &status);
  CloseHandle(process);
  return known ? static_cast<int>(status) : -1;
}
#else
/// Starts `program` with `args` (after the file actions); returns its id, or
/// -1 when it could not be started.
inline pid_t startProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                          const posix_spawn_file_actions_t& actions) {
  std::vector<std::string> argv{program.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  pid_t pid = 0;
  return posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ) == 0 ? pid : -1;
}

/// Waits for the process; returns its raw wait status, or -1.
inline int waitForExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}
#endif

}  // namespace detail

/// Runs `program` with `args` and waits for it. Its standard output and error
/// go to `out` and `err` (created or emptied) when given, else to this
/// process's. Returns the exit status, or -1 when the program could not be
/// started or did not exit normally.
inline int runProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::filesystem::path& out = {}, const std::filesystem::path& err = {}) {
#ifdef _WIN32
  const HANDLE outHandle = out.empty() ? GetStdHandle(STD_OUTPUT_HANDLE) : detail::openForChild(out);
  const HANDLE errHandle = err.empty() ? GetStdHandle(STD_ERROR_HANDLE) : detail::openForChild(err);
  const PROCESS_INFORMATION process = detail::startProcess(program, args, outHandle, errHandle);
  if (!out.empty()) CloseHandle(outHandle);
  if (!err.empty()) CloseHandle(errHandle);
  return process.hProcess ? detail::waitForExit(process.hProcess) : -1;
#else
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!out.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  if (!err.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  const pid_t pid = detail::startProcess(program, args, actions);
  posix_spawn_file_actions_destroy(&actions);
  if (pid < 0) return -1;
  const int status = detail::waitForExit(pid);
  return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

/// A running program whose standard output this process reads line by line
/// through a pipe (its standard input and error are this process's). Not
/// copyable. The destructor kills the program if it still runs.
class ChildProcess {
 public:
  /// Starts `program` with `args`; throws std::runtime_error when it cannot.
  ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args) {
#ifdef _WIN32
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&output_, &writeEnd, &inherit, 0)) throw std::runtime_error("cannot make a pipe");
    SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
    const PROCESS_INFORMATION process = detail::startProcess(program, args, writeEnd, GetStdHandle(STD_ERROR_HANDLE));
    CloseHandle(writeEnd);
    process_ = process.hProcess;
    if (!process_) {
      CloseHandle(output_);
      throw std::runtime_error("cannot start " + program.string());
    }
#else
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    pid_ = detail::startProcess(program, args, actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    output_ = ends[0];
    if (pid_ < 0) {
      ::close(output_);
      throw std::runtime_error("cannot start " + program.string());
    }
#endif
  }

  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  ~ChildProcess() {
    if (running()) kill();
#ifdef _WIN32
    CloseHandle(output_);
#else
    ::close(output_);
#endif
  }

  /// Reads the program's next whole line of output (without its line end);
  /// false once the output ends. A last line without its line end is left
  /// out: the program stopped while writing it.
  bool readLine(std::string& line) {
    std::size_t end;
    while ((end = pending_.find('\n')) == std::string::npos) {
      char chunk[4096];
      const std::size_t got = readSome(chunk, sizeof chunk);
      if (got == 0) return false;
      pending_.append(chunk, got);
    }
    line = pending_.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pending_.erase(0, end + 1);
    return true;
  }

  /// Kills the program at once, as a power cut or the task manager would
  /// (SIGKILL, TerminateProcess), and waits for it. Returns whether the kill
  /// ended it, false when it had already exited on its own.
  bool kill() {
#ifdef _WIN32
    TerminateProcess(process_, kKilledStatus);
    const int status = detail::waitForExit(process_);
    process_ = nullptr;
    return status == static_cast<int>(kKilledStatus);
#else
    ::kill(pid_, SIGKILL);
    const int status = detail::waitForExit(pid_);
    pid_ = -1;
    return status >= 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
#endif
  }

 private:
  bool running() const {
#ifdef _WIN32
    return process_ != nullptr;
#else
    return pid_ >= 0;
#endif
  }

  std::size_t readSome(char* buffer, std::size_t size) {
#ifdef _WIN32
    DWORD got = 0;
    // A broken pipe is the end of the output: every writer has closed it.
    if (!ReadFile(output_, buffer, static_cast<DWORD>(size), &got, nullptr)) return 0;
    return got;
#else
    while (true) {
      const ssize_t got = ::read(output_, buffer, size);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) return 0;
    }
#endif
  }

#ifdef _WIN32
  // The exit status a killed program gets; no test program exits with it.
  static constexpr UINT kKilledStatus = 0xDEAD;
  HANDLE process_ = nullptr;
  HANDLE output_ = nullptr;
#else
  pid_t pid_ = -1;
  int output_ = -1;
#endif
  std::string pending_;
};

}  // namespace brimlo::testing
