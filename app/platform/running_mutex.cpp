/*
 * Opens a named mutex on Windows and closes it on destruction; elsewhere both do nothing.
 */
#include "running_mutex.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace quilvo {

#ifdef _WIN32

RunningMutex::RunningMutex() : handle_(CreateMutexW(nullptr, FALSE, kRunningMutexName)) {}

RunningMutex::~RunningMutex() {
  // Null when creation failed.
  if (handle_) CloseHandle(handle_);
}

#else

RunningMutex::RunningMutex() = default;
RunningMutex::~RunningMutex() = default;

#endif

}  // namespace quilvo
