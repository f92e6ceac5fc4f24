#pragma once

// Paths travel through the program as UTF-8 text, the form Qt and the engine
// give them. On Windows std::filesystem reads a narrow string in the system's
// code page instead, which loses every character outside it: a documents
// folder under C:\Users\José would not be found. These conversions go through
// char8_t, which is UTF-8 on every system.

#include <filesystem>
#include <string>
#include <string_view>

namespace quilvo {

/// The path named by UTF-8 text.
std::filesystem::path pathFromUtf8(std::string_view utf8);

/// The UTF-8 text of a path.
std::string utf8FromPath(const std::filesystem::path& path);

}  // namespace quilvo
