/*
 * Produces stack traces as text, one numbered line a frame, through glibc's backtrace where
 * available and as a fixed notice elsewhere. stackTraceOf prefers the trace stored in a
 * TracedFailure and walks the current stack for other errors.
 */
#include "platform/stack_trace.h"

#if defined(__GLIBC__)
#include <cxxabi.h>
#include <execinfo.h>
#endif

#include <cstdlib>
#include <memory>
#include <sstream>

namespace quilvo {

#if defined(__GLIBC__)
namespace {

// "binary(mangled+0x1a) [0x...]" -> "binary(demangled+0x1a) [0x...]"
std::string demangleFrame(const std::string& frame) {
  const auto open = frame.find('(');
  const auto plus = frame.find('+', open == std::string::npos ? 0 : open);
  // A frame without a symbol, such as "app(+0x1a) [0x5]", has the plus right behind the
  // parenthesis and stays as it is.
  if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return frame;
  const std::string mangled = frame.substr(open + 1, plus - open - 1);
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                              std::free);
  // Names that are not mangled C++, such as main, make the demangler report an error and are kept.
  if (status != 0 || !name) return frame;
  return frame.substr(0, open + 1) + name.get() + frame.substr(plus);
}

}  // namespace

std::string currentStackTrace() {
  void* frames[64];
  const int count = backtrace(frames, 64);
  // The array and its strings are one malloc block, so a single free releases both. A null result
  // gives "?" for each frame.
  std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, count), std::free);
  std::ostringstream out;
  // Frame 0 is this function.
  for (int i = 1; i < count; ++i) {
    out << "#" << (i - 1) << " " << (symbols ? demangleFrame(symbols.get()[i]) : std::string("?")) << "\n";
  }
  return out.str();
}
#else
std::string currentStackTrace() { return "(no stack walker on this platform)\n"; }
#endif

std::string stackTraceOf(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const TracedFailure& traced) {
    return traced.stackTrace();
  } catch (...) {
  }
  return currentStackTrace();
}

}  // namespace quilvo
