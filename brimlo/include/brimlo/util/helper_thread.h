#pragma once

namespace brimlo {

/// True on a helper thread the engine starts for a while and ends again (the
/// replay's helpers). Thread-local storage with a destructor must not be
/// made on such a thread: with MinGW's emulated thread-local storage a
/// thread's storage may be freed before the destructors of its thread_local
/// objects run, and such a destructor then corrupts the heap when the thread
/// ends. Threads that live as long as the process never get that far.
bool onEngineHelperThread() noexcept;

namespace detail {
/// Marks the calling thread as an engine helper thread, for its whole life.
void markEngineHelperThread() noexcept;
}  // namespace detail

}  // namespace brimlo
