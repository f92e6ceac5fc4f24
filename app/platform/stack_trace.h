#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace quilvo {

/// The calling thread's stack at this point, one frame a line, with demangled
/// function names where the executable exports them (built with
/// ENABLE_EXPORTS). On a platform without a stack walker it says so in one
/// line instead of inventing frames.
std::string currentStackTrace();

/// A failure with the stack of the place that caught it and wrapped it: the
/// frames below the throw are gone by then, the caller's chain is what stays.
class TracedFailure : public std::runtime_error {
 public:
  TracedFailure(const std::string& message, std::string stackTrace)
      : std::runtime_error(message), stackTrace_(std::move(stackTrace)) {}
  const std::string& stackTrace() const noexcept { return stackTrace_; }

 private:
  std::string stackTrace_;
};

/// Runs `work`; any exception leaves it as a TracedFailure with the original
/// message (one that already is a TracedFailure passes unchanged).
template <class F>
decltype(auto) withStackTrace(F&& work) {
  try {
    return work();
  } catch (const TracedFailure&) {
    throw;
  } catch (const std::exception& e) {
    throw TracedFailure(e.what(), currentStackTrace());
  } catch (...) {
    throw TracedFailure("Unknown error", currentStackTrace());
  }
}

/// The stack trace text of `error`: its own when it is a TracedFailure, else
/// the stack of the caller of this function.
std::string stackTraceOf(const std::exception_ptr& error);

}  // namespace quilvo
