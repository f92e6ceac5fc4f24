/*
 * Turns the fuzzer's raw bytes into something the engine can open and read, and judges what comes
 * back. A MemoryFileSystem hands out MemoryFile objects that view the same bytes, each with its
 * own read position. Fuzz targets run the decoder inside decodes, which sorts expected failures
 * from faults, then pass decoded values to checkRoundTrip. Encoding and decoding there share the
 * one registry from programRegistry, and a broken check ends the process through require.
 */
#include "fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "brimlo/binary/binary_reader_impl.h"
#include "brimlo/binary/binary_writer_impl.h"
#include "brimlo/util/errors.h"
#include "models/register_adapters.h"

namespace quilvo::fuzz {

namespace {

class MemoryFile final : public brimlo::File {
 public:
  explicit MemoryFile(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t read(void* buffer, std::size_t n) override {
    // setPosition accepts an offset past the end, so this test also keeps the unsigned subtraction
    // below from wrapping. With 10 bytes and position 8, a read of 4 copies 2, and the next read
    // returns 0.
    if (position_ >= bytes_.size()) return 0;
    const std::size_t count = std::min(n, bytes_.size() - position_);
    std::copy_n(bytes_.data() + position_, count, static_cast<std::uint8_t*>(buffer));
    position_ += count;
    return count;
  }
  void write(const void*, std::size_t) override { refuse("write"); }
  std::uint64_t length() override { return bytes_.size(); }
  std::uint64_t position() override { return position_; }
  void setPosition(std::uint64_t position) override { position_ = static_cast<std::size_t>(position); }
  void truncate(std::uint64_t) override { refuse("truncate"); }
  void sync() override {}
  void lockExclusiveNoWait() override { refuse("lock"); }
  void close() override {}

 private:
  [[noreturn]] static void refuse(const char* operation) {
    throw brimlo::UnsupportedError(std::string(operation) + " on a read-only fuzz file");
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

[[noreturn]] void refuse(const char* operation) {
  throw brimlo::UnsupportedError(std::string(operation) + " on the read-only fuzz file system");
}

// Writes the high four bits first, then the low four: 0x3F becomes "3F" and a space. Empty input
// gives empty text.
std::string hexOf(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0xF];
    text += ' ';
  }
  return text;
}

}  // namespace

brimlo::BrimloImpl& programRegistry() {
  // The static initializer runs once, on the first call, so the record adapters are registered
  // before a caller sees the registry.
  static brimlo::BrimloImpl* root = [] {
    auto* made = new brimlo::BrimloImpl();  // never freed: used until exit
    registerRecordAdapters(*made);
    return made;
  }();
  return *root;
}

std::unique_ptr<brimlo::File> MemoryFileSystem::open(const std::string& path, brimlo::OpenMode mode) {
  if (path != kPath || mode != brimlo::OpenMode::Read) refuse("open");
  return std::make_unique<MemoryFile>(bytes_);
}

void MemoryFileSystem::createDirectories(const std::string&) { refuse("create directories"); }
void MemoryFileSystem::remove(const std::string&) { refuse("remove"); }
void MemoryFileSystem::renameOver(const std::string&, const std::string&) { refuse("rename"); }
void MemoryFileSystem::syncDirectory(const std::string&) { refuse("sync directory"); }
// An unknown path throws here, whereas exists answers false for it.
brimlo::FileStatus MemoryFileSystem::status(const std::string& path) {
  if (path != kPath) refuse("status");
  return brimlo::FileStatus{bytes_.size(), 0100444, 0};
}

bool isDecodingFailure(const std::exception& e) {
  return dynamic_cast<const brimlo::BrimloError*>(&e) != nullptr ||
         dynamic_cast<const brimlo::RangeError*>(&e) != nullptr ||
         dynamic_cast<const brimlo::DecodingError*>(&e) != nullptr ||
         dynamic_cast<const brimlo::TypeFailure*>(&e) != nullptr;
}

// Changes made by the callable before it throws are kept: the frames fuzzer still compares the
// keystore of a failed replay.
bool decodes(const std::function<void()>& decode) {
  try {
    decode();
    return true;
  } catch (const std::exception& e) {
    if (!isDecodingFailure(e)) throw;
  }
  return false;
}

// Recurses through nested lists and through both keys and values of maps, stopping at the first
// hit.
bool containsBrimloList(const brimlo::Value& value) {
  switch (value.kind()) {
    case brimlo::ValueKind::BrimloList:
      return true;
    case brimlo::ValueKind::List:
      return std::ranges::any_of(value.asList(), containsBrimloList);
    case brimlo::ValueKind::Map:
      return std::ranges::any_of(value.asMap(), [](const auto& entry) {
        return containsBrimloList(entry.first) || containsBrimloList(entry.second);
      });
    default:
      return false;
  }
}

std::vector<std::uint8_t> encode(const brimlo::Value& value) {
  brimlo::BinaryWriterImpl writer(programRegistry());
  writer.write(value);
  const auto bytes = writer.toBytes();
  return {bytes.begin(), bytes.end()};
}

// Decoding runs outside decodes here, so even an ordinary decoding failure escapes to the caller:
// bytes the writer just produced have to be readable.
void checkRoundTrip(const brimlo::Value& decoded) {
  if (containsBrimloList(decoded)) return;
  const std::vector<std::uint8_t> first = encode(decoded);
  brimlo::BinaryReaderImpl reader(first.data(), first.size(), programRegistry());
  const brimlo::Value again = reader.read();
  // Checked before the second encoding, since leftover bytes mean the reader consumed less than
  // the writer wrote.
  require(reader.availableBytes() == 0, "the encoding of a decoded value has bytes after the value: " + hexOf(first));
  const std::vector<std::uint8_t> second = encode(again);
  require(first == second,
          "decoding and encoding again changes the value:\n  " + hexOf(first) + "\n  " + hexOf(second));
}

// Aborts instead of throwing, so no catch block, such as the one in decodes, can swallow a failed
// check.
void require(bool condition, const std::string& what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::abort();
}

}  // namespace quilvo::fuzz
