#pragma once

// Byte builders and an encode/decode fixture for the record codec tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "brimlo/binary/binary_reader_impl.h"
#include "brimlo/binary/binary_writer_impl.h"
#include "brimlo/brimlo_impl.h"
#include "brimlo/util/async.h"
#include "brimlo/util/value.h"
#include "models/register_adapters.h"

namespace models_test {

using brimlo::Bytes;

/// Builds expected encodings piece by piece: `Enc().byte(0x20).str("Pan")`.
class Enc {
 public:
  Enc& byte(int b) {
    bytes_.push_back(static_cast<std::uint8_t>(b));
    return *this;
  }
  Enc& u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) byte((v >> (8 * i)) & 0xFF);
    return *this;
  }
  Enc& f64(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    for (int i = 0; i < 8; ++i) byte((bits >> (8 * i)) & 0xFF);
    return *this;
  }
  /// Complete values.
  Enc& null() { return byte(0); }
  Enc& integer(double v) { return byte(1).f64(v); }
  Enc& dbl(double v) { return byte(2).f64(v); }
  Enc& str(std::string_view s) {
    byte(4).u32(static_cast<std::uint32_t>(s.size()));
    for (char c : s) byte(static_cast<unsigned char>(c));
    return *this;
  }
  Enc& dateTime(std::int64_t ms, bool utc) { return byte(18).f64(static_cast<double>(ms)).byte(utc ? 1 : 0); }
  Enc& bytes(const Bytes& more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
    return *this;
  }
  /// Space-separated hex: "20 03 00".
  Enc& hex(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
      if (text[i] == ' ') {
        ++i;
        continue;
      }
      byte(std::stoi(std::string(text.substr(i, 2)), nullptr, 16));
      i += 2;
    }
    return *this;
  }
  operator Bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

/// A store root with the record codecs registered, and encode/decode helpers
/// that go through the real writer and reader.
class CodecFixture : public ::testing::Test {
 protected:
  CodecFixture() { registerRecordAdapters(root_); }

  Bytes encode(const brimlo::Value& value) {
    brimlo::BinaryWriterImpl writer(root_);
    writer.write(value);
    const auto view = writer.toBytes();
    return Bytes(view.begin(), view.end());
  }

  /// Decodes one value and checks that it used every byte.
  brimlo::Value decode(const Bytes& bytes) {
    brimlo::BinaryReaderImpl reader(bytes.data(), bytes.size(), root_);
    brimlo::Value value = reader.read();
    EXPECT_EQ(reader.availableBytes(), 0u) << "bytes left after the value";
    return value;
  }

  template <class R>
  std::shared_ptr<R> roundTrip(std::shared_ptr<R> record) {
    auto back = decode(encode(record)).template recordAs<R>();
    EXPECT_NE(back, nullptr);
    EXPECT_NE(back, record) << "reading must make a new record";
    return back;
  }

  brimlo::ManualEventLoop loop_;
  brimlo::BrimloImpl root_;
};

}  // namespace models_test
