#pragma once

// What the fuzz targets share: the program's codec registry, a read-only file
// system over the fuzzer's bytes, the failures a decoder may report for
// hostile input, and the round-trip check of decoded values.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "brimlo/brimlo_impl.h"
#include "brimlo/io/file_system.h"
#include "brimlo/util/value.h"

namespace quilvo::fuzz {

/// The registry of the program's boxes: the built-in codecs and the shop's
/// record codecs. Made once per process.
brimlo::BrimloImpl& programRegistry();

/// A file system holding one read-only file, `kPath`, with the given bytes.
/// Every other operation throws UnsupportedError. The bytes must outlive it.
class MemoryFileSystem final : public brimlo::FileSystem {
 public:
  static constexpr const char* kPath = "fuzz.brimlo";

  explicit MemoryFileSystem(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::unique_ptr<brimlo::File> open(const std::string& path, brimlo::OpenMode mode) override;
  bool exists(const std::string& path) override { return path == kPath; }
  bool isDirectory(const std::string&) override { return false; }
  void createDirectories(const std::string& path) override;
  void remove(const std::string& path) override;
  void renameOver(const std::string& from, const std::string& to) override;
  void syncDirectory(const std::string& path) override;
  std::vector<std::string> listFiles(const std::string&) override { return {kPath}; }
  brimlo::FileStatus status(const std::string& path) override;
  char separator() const override { return '/'; }

 private:
  std::span<const std::uint8_t> bytes_;
};

/// Whether `e` is one of the failures the engine documents for damaged input
/// (BrimloError, RangeError, DecodingError, TypeFailure): the decoder doing
/// its job. Anything else (std::bad_alloc, std::length_error, ...) is a fault.
bool isDecodingFailure(const std::exception& e);

/// Runs `decode`. A decoding failure (above) returns false; anything else
/// escapes and makes the fuzzer report the input.
bool decodes(const std::function<void()>& decode);

/// Whether `value` holds a BrimloList anywhere in its lists and maps. A list
/// read from a file can only be written again once its box is open.
bool containsBrimloList(const brimlo::Value& value);

/// The value's encoding (id byte and payload).
std::vector<std::uint8_t> encode(const brimlo::Value& value);

/// A decoded value must be storable again, and its encoding must be a fixed
/// point: decoding it and encoding again gives the same bytes. Aborts with
/// the two encodings when not.
void checkRoundTrip(const brimlo::Value& decoded);

/// Aborts the run with `what` when `condition` is false.
void require(bool condition, const std::string& what);

}  // namespace quilvo::fuzz
