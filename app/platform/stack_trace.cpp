/*
 * Writes the current call stack as text, one numbered line per frame, with C++ names made
 * readable. glibc delivers frames as "module(function+offset) [address]"; the Windows branch
 * builds the same shape itself, so one demangling step serves both, and other platforms get a
 * fixed line. For an exception, the trace it carries is preferred, with the stack at the time of
 * asking as the fallback.
 */
#include "platform/stack_trace.h"

#if defined(__GLIBC__)
#include <cxxabi.h>
#include <execinfo.h>
#elif defined(_WIN32)
#include <cxxabi.h>
#include <windows.h>
#endif

#include <cstdlib>
#include <memory>
#include <sstream>

namespace quilvo {

#if defined(__GLIBC__) || defined(_WIN32)
namespace {

// "binary(mangled+0x1a) [0x...]" -> "binary(demangled+0x1a) [0x...]"
std::string demangleFrame(const std::string& frame) {
  // In "app(_Z3foov+0x1a) [0x1]" the parenthesis is at 3 and the plus at 11, so the 7 characters
  // between them are the name and the result is "app(foo()+0x1a) [0x1]". The search for the plus
  // starts at the parenthesis, since a file name may contain one.
  const auto open = frame.find('(');
  const auto plus = frame.find('+', open == std::string::npos ? 0 : open);
  // The last test catches "lib.so(+0x1a)", a frame without a name.
  if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return frame;
  const std::string mangled = frame.substr(open + 1, plus - open - 1);
  int status = 0;
  // The demangler allocates its result with malloc, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                              std::free);
  // Plain C names such as "main" do not demangle; their frames stay as they were.
  if (status != 0 || !name) return frame;
  return frame.substr(0, open + 1) + name.get() + frame.substr(plus);
}

}  // namespace
#endif

#if defined(__GLIBC__)
std::string currentStackTrace() {
  void* frames[64];
  const int count = backtrace(frames, 64);
  // The strings lie in the same block as the array, so one free releases them all. Null when that
  // allocation fails; the frames then print as "?".
  std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, count), std::free);
  std::ostringstream out;
  // Frame 0 is this function.
  for (int i = 1; i < count; ++i) {
    out << "#" << (i - 1) << " " << (symbols ? demangleFrame(symbols.get()[i]) : std::string("?")) << "\n";
  }
  return out.str();
}
#elif defined(_WIN32)
namespace {

// "function+0x1a" for `address` in `module` when the function that holds it
// (its unwind entry says where it begins) is one the module exports by name
// (programs are linked to export every function), else "+0x..." from the
// module's start, as glibc writes a frame it has no name for.
std::string frameName(HMODULE module, const void* address) {
  const auto* base = reinterpret_cast<const BYTE*>(module);
  // Measured from the module's start, like the addresses in the unwind entry and the export table,
  // so they can be compared directly.
  const auto target = DWORD(static_cast<const BYTE*>(address) - base);
  std::ostringstream name;
  DWORD64 imageBase = 0;
  if (const RUNTIME_FUNCTION* function = RtlLookupFunctionEntry(DWORD64(address), &imageBase, nullptr)) {
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (directory.VirtualAddress != 0) {
      const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
      const auto* functions = reinterpret_cast<const DWORD*>(base + exports->AddressOfFunctions);
      const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
      const auto* ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
      for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        // Names and functions are ordered differently: if ordinals[2] is 5, names[2] belongs to
        // functions[5]. With a function beginning at 0x1000, a target of 0x101a is written
        // "+0x1a".
        if (functions[ordinals[i]] != function->BeginAddress) continue;
        name << reinterpret_cast<const char*>(base + names[i]) << "+0x" << std::hex
             << (target - function->BeginAddress);
        return name.str();
      }
    }
  }
  // Reached without an unwind entry, an export table or a matching export. The leading plus makes
  // demangleFrame leave the frame alone.
  name << "+0x" << std::hex << target;
  return name.str();
}

}  // namespace

// The same "module(function+0x1a) [0x...]" lines as on Linux.
std::string currentStackTrace() {
  void* frames[64];
  const USHORT count = RtlCaptureStackBackTrace(1, 64, frames, nullptr);  // without this function
  std::ostringstream out;
  for (USHORT i = 0; i < count && frames[i]; ++i) {  // past the thread's start only rubbish is left
    std::ostringstream frame;
    HMODULE module = nullptr;
    char path[MAX_PATH];
    // The first flag makes the argument an address inside the module instead of a name; the second
    // leaves the reference count alone, so no FreeLibrary is due.
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCSTR>(frames[i]), &module) &&
        GetModuleFileNameA(module, path, MAX_PATH) > 0) {
      const std::string file = path;
      // Without a separator, npos + 1 wraps to 0 and the whole name is kept.
      frame << file.substr(file.find_last_of("\\/") + 1) << "(" << frameName(module, frames[i]) << ")";
    } else {
      frame << "?";
    }
    frame << " [" << frames[i] << "]";
    out << "#" << i << " " << demangleFrame(frame.str()) << "\n";
  }
  return out.str();
}
#else
std::string currentStackTrace() { return "(no stack walker on this platform)\n"; }
#endif

std::string stackTraceOf(const std::exception_ptr& error) {
  try {
    // Rethrowing is how the type behind an exception_ptr is found out. Other exceptions are
    // swallowed below and, like a null pointer, end in the current stack, which shows this call
    // and not the place of the throw.
    if (error) std::rethrow_exception(error);
  } catch (const TracedFailure& traced) {
    return traced.stackTrace();
  } catch (...) {
  }
  return currentStackTrace();
}

}  // namespace quilvo
