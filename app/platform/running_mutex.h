#pragma once

// Tells the Windows installer and uninstaller that the program is open.

namespace quilvo {

/// The name of the mutex every running program holds on Windows. The
/// installer and the uninstaller (packaging/windows/QuilvoVentas.nsi) look
/// for exactly this name and refuse to replace or remove the program's files
/// while it exists. "Local\" keeps it to the user's own session, the one the
/// per-user installer runs in.
inline constexpr wchar_t kRunningMutexName[] = L"Local\\QuilvoVentas.Running";

/// Holds the named mutex kRunningMutexName from construction to destruction;
/// construct it first thing in main() and keep it for the process's life.
/// Windows drops the mutex by itself when the process ends, also on a crash,
/// so no later start or installer ever sees a stale one. Several processes may
/// hold it at once (it is never owned, only kept open): it says "running",
/// not "the only one running".
///
/// Failing to create it is not an error the user could act on: the program
/// runs on and the installer simply cannot warn. On other systems it does
/// nothing.
class RunningMutex {
 public:
  RunningMutex();
  ~RunningMutex();
  RunningMutex(const RunningMutex&) = delete;
  RunningMutex& operator=(const RunningMutex&) = delete;

 private:
  [[maybe_unused]] void* handle_ = nullptr;  // the Windows HANDLE; none elsewhere
};

}  // namespace quilvo
