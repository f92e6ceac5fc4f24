#include "models/sale_direct_codec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "brimlo/adapters/date_time_adapter.h"
#include "brimlo/adapters/date_time_with_timezone_adapter.h"
#include "brimlo/binary/type_ids.h"
#include "brimlo/registry/type_registry.h"
#include "brimlo/util/helper_thread.h"
#include "brimlo/util/utf8.h"
#include "models/recent_texts.h"
#include "models/sale.g.h"
#include "models/sale.h"

namespace models {

namespace {

using brimlo::TypeId;

constexpr int kTableFields = 4;
constexpr std::size_t kKeptScratchLines = 256;
// Below the sale's own level: the list of lines, a line, and a line's field.
constexpr int kLevelsBelowSale = 3;

template <class Expected>
bool isCodec(const brimlo::TypeAdapter* adapter) {
  return adapter != nullptr && typeid(*adapter) == typeid(Expected);
}

bool isUtf8(std::string_view text) { return !brimlo::utf8::firstInvalidByte(text); }

/// The pooled copy of a line's name, or nothing when `name` is not UTF-8.
/// A ledger repeats a few names over and over: a name this thread checked
/// lately needs neither the UTF-8 check nor the pool's lookup, which hashes
/// the whole name.
std::optional<PooledText> lineName(std::string_view name) {
  thread_local RecentTexts checked;  // only names that passed the check
  if (const std::string* kept = checked.find(name)) return PooledText::sharing(*kept);
  if (!isUtf8(name)) return std::nullopt;
  PooledText text = PooledText::pooled(name);
  if (text.isPooled()) checked.keep(text.get());
  return text;
}

/// The little-endian IEEE double at `p`.
double float64At(const std::uint8_t* p) {
  std::uint64_t bits;
  std::memcpy(&bits, p, 8);
  if constexpr (std::endian::native == std::endian::big) bits = __builtin_bswap64(bits);
  return std::bit_cast<double>(bits);
}

/// Reads the layout from a span, never past its end; every step reports
/// whether the bytes were there and of the expected form.
class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t consumed() const noexcept { return at_; }
  std::size_t left() const noexcept { return bytes_.size() - at_; }

  bool byte(std::uint8_t& out) {
    if (left() < 1) return false;
    out = bytes_[at_++];
    return true;
  }
  bool expect(TypeId id) {
    std::uint8_t b;
    return byte(b) && b == static_cast<std::uint8_t>(id);
  }
  bool uint32(std::uint32_t& out) {
    if (left() < 4) return false;
    const std::uint8_t* p = bytes_.data() + at_;
    out = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
    at_ += 4;
    return true;
  }
  bool float64(double& out) {
    if (left() < 8) return false;
    out = float64At(bytes_.data() + at_);
    at_ += 8;
    return true;
  }
  /// The bytes of a string value (id 4, count, bytes), not yet checked to
  /// be UTF-8.
  bool unverifiedString(std::string_view& out) {
    std::uint32_t count;
    if (!expect(TypeId::String) || !uint32(count) || left() < count) return false;
    out = std::string_view(reinterpret_cast<const char*>(bytes_.data() + at_), count);
    at_ += count;
    return true;
  }
  /// A string value (id 4, count, UTF-8 bytes).
  bool string(std::string_view& out) { return unverifiedString(out) && isUtf8(out); }
  /// The next `count` bytes, or nullptr when fewer are left; consumes nothing.
  const std::uint8_t* peek(std::size_t count) const noexcept { return left() >= count ? bytes_.data() + at_ : nullptr; }
  void skip(std::size_t count) noexcept { at_ += count; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

/// The fields of a table, each index 0..3 exactly once in any order.
class FieldOrder {
 public:
  bool take(std::uint8_t index) {
    if (index >= kTableFields || (seen_ & (1u << index))) return false;
    seen_ |= 1u << index;
    return true;
  }
  bool complete() const noexcept { return seen_ == (1u << kTableFields) - 1; }

 private:
  unsigned seen_ = 0;
};

/// The type id of a sale's lines, checked once per sale: every line of it
/// must carry the same id, which must be SaleItemAdapter's.
class LineTypeId {
 public:
  explicit LineTypeId(const brimlo::BinaryReader& reader) : reader_(reader) {}
  bool accepts(std::uint8_t id) {
    if (!checked_) {
      if (!isCodec<SaleItemAdapter>(reader_.adapterForTypeId(id))) return false;
      checked_ = true;
      id_ = id;
    }
    return id == id_;
  }

 private:
  const brimlo::BinaryReader& reader_;
  bool checked_ = false;
  std::uint8_t id_ = 0;
};

/// A line's four fields: its table's field numbers 0 to 3.
struct LineFields {
  std::string_view name;
  double price = 0, cost = 0, quantity = 0;
};

/// The fields as the writer puts them, name, price, cost and quantity in
/// this order, read in one step. False, consuming nothing, for any other
/// layout.
bool readFieldsInWriterOrder(Cursor& in, LineFields& out) {
  // After the name: three numbers of 1 + 1 + 8 bytes each, index and type id first.
  constexpr std::size_t kNumber = 10;
  Cursor at = in;
  std::uint8_t index;
  if (!at.byte(index) || index != 0 || !at.unverifiedString(out.name)) return false;
  const std::uint8_t* p = at.peek(3 * kNumber);
  if (p == nullptr || p[0] != 1 || p[1] != static_cast<std::uint8_t>(TypeId::Double) || p[kNumber] != 2 ||
      p[kNumber + 1] != static_cast<std::uint8_t>(TypeId::Double) || p[2 * kNumber] != 3 ||
      p[2 * kNumber + 1] != static_cast<std::uint8_t>(TypeId::Int))
    return false;
  out.price = float64At(p + 2);
  out.cost = float64At(p + kNumber + 2);
  out.quantity = float64At(p + 2 * kNumber + 2);
  at.skip(3 * kNumber);
  in = at;
  return true;
}

/// The fields in any order, each exactly once.
bool readFieldsOneByOne(Cursor& in, LineFields& out) {
  FieldOrder fields;
  for (int i = 0; i < kTableFields; ++i) {
    std::uint8_t index;
    if (!in.byte(index) || !fields.take(index)) return false;
    bool ok = false;
    switch (index) {
      case 0:
        ok = in.unverifiedString(out.name);
        break;
      case 1:
        ok = in.expect(TypeId::Double) && in.float64(out.price);
        break;
      case 2:
        ok = in.expect(TypeId::Double) && in.float64(out.cost);
        break;
      case 3:
        ok = in.expect(TypeId::Int) && in.float64(out.quantity);
        break;
    }
    if (!ok) return false;
  }
  return true;
}

bool readLine(Cursor& in, LineTypeId& lineType, std::vector<SaleItem>& lines) {
  std::uint8_t id, count;
  if (!in.byte(id) || !lineType.accepts(id)) return false;
  if (!in.byte(count) || count != kTableFields) return false;
  LineFields fields;
  if (!readFieldsInWriterOrder(in, fields) && !readFieldsOneByOne(in, fields)) return false;
  std::optional<PooledText> text = lineName(fields.name);
  if (!text) return false;
  lines.emplace_back(std::move(*text), fields.price, fields.cost, brimlo::truncateToInt64(fields.quantity));
  return true;
}

bool readDate(Cursor& in, const brimlo::BinaryReader& reader, brimlo::DateTime& out) {
  std::uint8_t id, utc;
  double stored;
  if (!in.byte(id) || !isCodec<brimlo::DateTimeWithTimezoneAdapter>(reader.adapterForTypeId(id))) return false;
  if (!in.float64(stored) || !in.byte(utc)) return false;
  const std::int64_t ms = brimlo::truncateToInt64(stored);
  constexpr std::int64_t kMaxMilliseconds = 8'640'000'000'000'000;
  if (ms < -kMaxMilliseconds || ms > kMaxMilliseconds) return false;  // the codec's range error
  out = brimlo::DateTime::fromMillisecondsSinceEpoch(ms, utc != 0);
  return true;
}

// --- writing -------------------------------------------------------------------

/// Counts the bytes of the pieces of the layout, to take room for them.
class Counter {
 public:
  void byte(std::uint8_t) { size_ += 1; }
  void id(TypeId) { size_ += 1; }
  void uint32(std::uint32_t) { size_ += 4; }
  void float64(double) { size_ += 8; }
  void string(std::string_view s) { size_ += 1 + 4 + s.size(); }
  std::size_t size() const noexcept { return size_; }

 private:
  std::size_t size_ = 0;
};

/// Puts the pieces of the layout at a cursor; the room for all of them was
/// taken before (see Counter), so no step checks for it.
class Filler {
 public:
  explicit Filler(std::uint8_t* at) : at_(at) {}

  void byte(std::uint8_t b) { *at_++ = b; }
  void id(TypeId t) { byte(static_cast<std::uint8_t>(t)); }
  void uint32(std::uint32_t v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    std::memcpy(at_, &v, 4);
    at_ += 4;
  }
  void float64(double d) {
    auto bits = std::bit_cast<std::uint64_t>(d);
    if constexpr (std::endian::native == std::endian::big) bits = __builtin_bswap64(bits);
    std::memcpy(at_, &bits, 8);
    at_ += 8;
  }
  void string(std::string_view s) {
    id(TypeId::String);
    uint32(static_cast<std::uint32_t>(s.size()));
    if (!s.empty()) std::memcpy(at_, s.data(), s.size());
    at_ += s.size();
  }
  const std::uint8_t* at() const noexcept { return at_; }

 private:
  std::uint8_t* at_;
};

/// The layout of a sale, exactly as the value-by-value path writes it, put to
/// `out` piece by piece: once to count its bytes, once to fill them.
template <class Out>
void layOut(Out& out, const Sale& sale, int lineId, int dateId, std::int64_t ms) {
  const std::span<const SaleItem> lines = sale.items();
  out.byte(kTableFields);
  out.byte(0);
  out.id(TypeId::List);
  out.uint32(static_cast<std::uint32_t>(lines.size()));
  for (const SaleItem& line : lines) {
    out.byte(static_cast<std::uint8_t>(lineId));
    out.byte(kTableFields);
    out.byte(0);
    out.string(line.productName());
    out.byte(1);
    out.id(TypeId::Double);
    out.float64(line.price());
    out.byte(2);
    out.id(TypeId::Double);
    out.float64(line.cost());
    out.byte(3);
    out.id(TypeId::Int);
    out.float64(static_cast<double>(line.quantity()));
  }
  out.byte(1);
  out.byte(static_cast<std::uint8_t>(dateId));
  out.float64(static_cast<double>(ms));
  out.byte(sale.date().isUtc() ? 1 : 0);
  out.byte(2);
  out.string(sale.id());
  out.byte(3);
  out.string(sale.comment());
}

bool fitsAsString(std::string_view s) {
  return s.size() <= std::numeric_limits<std::uint32_t>::max() && !brimlo::utf8::firstInvalidByte(s);
}

/// The lines of the sale being read, gathered until their count is known
/// and the sale's block can be allocated. The vector is this thread's and
/// keeps its room from sale to sale, up to kKeptScratchLines lines, so a
/// ledger's reopen does not allocate it anew per sale; it is left empty on
/// every way out, so no line outlives the sale read.
class LineScratch {
 public:
  // A helper thread of the engine ends long before the process: it gets
  // lines of its own for each sale instead of a thread_local that it could
  // not safely destroy.
  LineScratch() : lines_(brimlo::onEngineHelperThread() ? own_ : kept()) {}
  ~LineScratch() {
    lines_.clear();
    if (lines_.capacity() > kKeptScratchLines) lines_ = std::vector<SaleItem>();
  }
  LineScratch(const LineScratch&) = delete;
  LineScratch& operator=(const LineScratch&) = delete;

  std::vector<SaleItem>& lines() noexcept { return lines_; }

 private:
  static std::vector<SaleItem>& kept() {
    thread_local std::vector<SaleItem> lines;
    return lines;
  }
  std::vector<SaleItem> own_;  // before lines_, which may refer to it
  std::vector<SaleItem>& lines_;
};

}  // namespace

std::shared_ptr<Sale> readSaleDirect(brimlo::BinaryReader& reader) {
  Cursor in(reader.directBytes(kLevelsBelowSale));
  std::uint8_t count;
  if (!in.byte(count) || count != kTableFields) return nullptr;
  FieldOrder fields;
  LineScratch scratch;
  std::vector<SaleItem>& lines = scratch.lines();
  brimlo::DateTime date;
  std::string_view id, comment;
  for (int i = 0; i < kTableFields; ++i) {
    std::uint8_t index;
    if (!in.byte(index) || !fields.take(index)) return nullptr;
    bool ok = false;
    switch (index) {
      case 0: {
        std::uint32_t n;
        if (!in.expect(TypeId::List) || !in.uint32(n)) return nullptr;
        // Every line takes more than 16 bytes: a count beyond that is damage.
        if (n > in.left() / 16) return nullptr;
        lines.reserve(n);
        LineTypeId lineType(reader);
        ok = true;
        for (std::uint32_t line = 0; line < n && ok; ++line) ok = readLine(in, lineType, lines);
        break;
      }
      case 1:
        ok = readDate(in, reader, date);
        break;
      case 2:
        ok = in.string(id);
        break;
      case 3:
        ok = in.string(comment);
        break;
    }
    if (!ok) return nullptr;
  }
  auto sale = Sale::create(std::move(lines), date, id, comment);
  reader.skip(in.consumed());
  return sale;
}

bool writeSaleDirect(brimlo::BinaryWriter& writer, const Sale& sale) {
  const std::span<const SaleItem> lines = sale.items();
  const brimlo::ResolvedAdapter* dateCodec = writer.directAdapterFor(brimlo::Value(sale.date()), kLevelsBelowSale);
  if (dateCodec == nullptr || !isCodec<brimlo::DateTimeWithTimezoneAdapter>(dateCodec->adapter.get())) return false;
  int lineId = 0;
  if (!lines.empty()) {
    // A Value that points at the line without owning it, only to ask.
    const brimlo::Value line(std::shared_ptr<SaleItem>(std::shared_ptr<void>(), const_cast<SaleItem*>(&lines[0])));
    const brimlo::ResolvedAdapter* lineCodec = writer.directAdapterFor(line, kLevelsBelowSale);
    if (lineCodec == nullptr || !isCodec<SaleItemAdapter>(lineCodec->adapter.get())) return false;
    lineId = lineCodec->typeId;
  }
  if (lines.size() > std::numeric_limits<std::uint32_t>::max()) return false;
  if (!fitsAsString(sale.id()) || !fitsAsString(sale.comment())) return false;
  for (const SaleItem& line : lines) {
    if (!fitsAsString(line.productName())) return false;
  }
  std::int64_t ms;
  try {
    ms = brimlo::millisecondsToStore(sale.date());
  } catch (...) {
    return false;  // out of range: the value-by-value path reports it
  }

  Counter counter;
  layOut(counter, sale, lineId, dateCodec->typeId, ms);
  std::uint8_t* room = writer.appendRaw(counter.size());
  if (room == nullptr) return false;
  Filler out(room);
  layOut(out, sale, lineId, dateCodec->typeId, ms);
  assert(out.at() == room + counter.size());
  return true;
}

}  // namespace models
