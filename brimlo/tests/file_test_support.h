#pragma once

// Temporary directories and whole-file helpers for the file layer's tests.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace brimlo::testing {

/// A path as the engine takes it: UTF-8 text.
inline std::string utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

/// The path of the UTF-8 text `text`, for the standard library's file calls.
inline std::filesystem::path fromUtf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

/// A fresh directory under the system's temp directory, deleted with its
/// content at the end of the test. Paths are UTF-8, joined with the
/// platform's separator.
class TempDir {
 public:
  TempDir() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::filesystem::path candidate = base / ("brimlo-" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) {
        path_ = utf8(candidate);
        return;
      }
    }
    throw std::runtime_error("cannot make a temporary directory in " + utf8(base));
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(fromUtf8(path_), ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return utf8(fromUtf8(path_) / fromUtf8(name)); }

 private:
  std::string path_;
};

using ByteVector = std::vector<std::uint8_t>;

inline ByteVector readFile(const std::string& path) {
  std::ifstream in(fromUtf8(path), std::ios::binary);
  return ByteVector(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::string& path, const ByteVector& bytes) {
  std::ofstream out(fromUtf8(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline bool fileExists(const std::string& path) { return std::filesystem::exists(fromUtf8(path)); }

}  // namespace brimlo::testing
