#pragma once

// Text between the engine's UTF-8 and the UTF-16 of Windows' wide calls, so
// that paths and messages keep every character whatever the system's code
// page. Windows only.

#ifdef _WIN32

#include <string>
#include <string_view>

namespace brimlo::windows {

/// The UTF-16 form of UTF-8 text; ill-formed bytes become U+FFFD.
std::wstring widen(std::string_view utf8);

/// The UTF-8 form of UTF-16 text; lone surrogates become U+FFFD.
std::string narrow(std::wstring_view wide);

}  // namespace brimlo::windows

#endif  // _WIN32
