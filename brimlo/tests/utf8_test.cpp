// The UTF-8 check reads plain ASCII whole words at a time, some of them
// overlapping: every length around the word sizes, and a sequence of each
// kind placed at every position, must give what a byte-by-byte check gives.

#include "brimlo/util/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brimlo {
namespace {

constexpr std::size_t kLongest = 40;  // five words and then some

std::optional<std::size_t> check(std::string_view text) { return utf8::firstInvalidByte(text); }

bool ascii(std::string_view text) {
  return utf8::isAscii(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// `sequence` at `at` in a text of `length` bytes, plain ASCII elsewhere.
std::string placed(std::string_view sequence, std::size_t at, std::size_t length) {
  std::string text(length, 'a');
  text.replace(at, sequence.size(), sequence);
  return text;
}

TEST(Utf8, PlainAsciiOfEveryLengthIsWellFormed) {
  for (std::size_t length = 0; length <= kLongest; ++length) {
    const std::string text(length, '~');
    EXPECT_TRUE(ascii(text)) << length;
    EXPECT_EQ(check(text), std::nullopt) << length;
  }
}

TEST(Utf8, OneByteAbove0x7FAnywhereIsNotAscii) {
  for (std::size_t length = 1; length <= kLongest; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      EXPECT_FALSE(ascii(placed("\x80", at, length))) << length << " at " << at;
      EXPECT_FALSE(ascii(placed("\xFF", at, length))) << length << " at " << at;
    }
  }
}

TEST(Utf8, WellFormedSequencesAnywhereAreAccepted) {
  const std::string_view sequences[] = {
      "\xC3\xA9",          // é
      "\xDF\xBF",          // U+07FF, the last two-byte code point
      "\xE2\x82\xAC",      // €
      "\xEF\xBF\xBF",      // U+FFFF
      "\xED\x9F\xBF",      // U+D7FF, just below the surrogates
      "\xF0\x9F\x98\x80",  // 😀
      "\xF4\x8F\xBF\xBF",  // U+10FFFF, the last code point
  };
  for (const std::string_view sequence : sequences) {
    for (std::size_t length = sequence.size(); length <= kLongest; ++length) {
      for (std::size_t at = 0; at + sequence.size() <= length; ++at) {
        EXPECT_EQ(check(placed(sequence, at, length)), std::nullopt) << length << " at " << at;
      }
    }
  }
}

TEST(Utf8, MalformedSequencesAreFoundWhereTheyStart) {
  const std::string_view sequences[] = {
      "\x80",              // a continuation byte alone
      "\xBF",              //
      "\xC0\x80",          // overlong NUL
      "\xC1\xBF",          // overlong two-byte form
      "\xE0\x80\x80",      // overlong three-byte form
      "\xF0\x80\x80\x80",  // overlong four-byte form
      "\xED\xA0\x80",      // U+D800, a surrogate
      "\xED\xBF\xBF",      // U+DFFF
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xF8\x88\x80\x80",  // no such lead byte
      "\xFF",              //
      "\xC3\x28",          // a lead byte without its continuation
      "\xE2\x82\x28",      //
      "\xF0\x9F\x98\x28",  //
  };
  for (const std::string_view sequence : sequences) {
    for (std::size_t length = sequence.size(); length <= kLongest; ++length) {
      for (std::size_t at = 0; at + sequence.size() <= length; ++at) {
        const std::string text = placed(sequence, at, length);
        EXPECT_EQ(check(text), at) << length << " at " << at;
        // Behind another character the search goes on from there.
        EXPECT_EQ(check("\xC3\xB1" + text), at + 2) << length << " at " << at;
      }
    }
  }
}

TEST(Utf8, SequencesCutOffByTheEndAreMalformed) {
  const std::string_view starts[] = {"\xC3", "\xE2", "\xE2\x82", "\xF0", "\xF0\x9F", "\xF0\x9F\x98"};
  for (const std::string_view start : starts) {
    for (std::size_t length = start.size(); length <= kLongest; ++length) {
      const std::size_t at = length - start.size();
      EXPECT_EQ(check(placed(start, at, length)), at) << length;
    }
  }
}

}  // namespace
}  // namespace brimlo
