#include "brimlo/util/box_key.h"

#include <algorithm>
#include <cstdint>

#include "brimlo/util/utf8.h"

namespace brimlo {

namespace {

/// Walks a UTF-8 text as the UTF-16 code units it stands for. A byte that does
/// not start a well-formed sequence stands for itself, so that every text,
/// valid or not, has a unit sequence.
class Utf16Units {
 public:
  Utf16Units(const std::string& text, std::size_t from)
      : bytes_(reinterpret_cast<const std::uint8_t*>(text.data())), length_(text.size()), pos_(from) {}

  bool done() const noexcept { return pendingLow_ == 0 && pos_ >= length_; }

  std::uint16_t next() noexcept {
    if (pendingLow_ != 0) {
      const std::uint16_t low = pendingLow_;
      pendingLow_ = 0;
      return low;
    }
    char32_t cp;
    const std::size_t used = utf8::decode(bytes_ + pos_, length_ - pos_, cp);
    if (used == 0) return bytes_[pos_++];
    pos_ += used;
    if (cp < 0x10000) return static_cast<std::uint16_t>(cp);
    cp -= 0x10000;
    pendingLow_ = static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF));
    return static_cast<std::uint16_t>(0xD800 + (cp >> 10));
  }

 private:
  const std::uint8_t* bytes_;
  std::size_t length_;
  std::size_t pos_;
  std::uint16_t pendingLow_ = 0;
};

bool isContinuation(const std::string& s, std::size_t i) {
  return i < s.size() && (static_cast<std::uint8_t>(s[i]) & 0xC0) == 0x80;
}

int sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

int compareUtf16(const std::string& a, const std::string& b) {
  // Byte order equals code point order, which equals UTF-16 order except that
  // code points above U+FFFF (surrogates D800..DFFF) sort before U+E000..U+FFFF.
  // So skip the common bytes and compare code units from the first differing
  // code point on.
  const std::size_t common = std::min(a.size(), b.size());
  std::size_t i = static_cast<std::size_t>(
      std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(common), b.begin()).first - a.begin());
  if (i == a.size() && i == b.size()) return 0;
  while (i > 0 && (isContinuation(a, i) || isContinuation(b, i))) --i;

  Utf16Units ua(a, i);
  Utf16Units ub(b, i);
  while (!ua.done() && !ub.done()) {
    const int diff = int{ua.next()} - int{ub.next()};
    if (diff != 0) return sign(diff);
  }
  if (!ua.done()) return 1;
  if (!ub.done()) return -1;
  // Only malformed texts can reach this: different bytes, same units.
  return sign(a.compare(b));
}

int defaultKeyComparator(const BoxKey& a, const BoxKey& b) {
  if (a.isInt() && b.isInt()) return (a.asInt() > b.asInt()) - (a.asInt() < b.asInt());
  if (a.isInt()) return -1;
  if (b.isInt()) return 1;
  return compareUtf16(a.asString(), b.asString());
}

}  // namespace brimlo
