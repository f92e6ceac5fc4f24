#include "models/sale.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

#include "brimlo/util/block_chunks.h"
#include "models/producto.h"

SaleItem SaleItem::fromProduct(const Product& product, std::int64_t quantity) {
  return SaleItem(product.name(), product.price(), product.cost().value_or(0.0), quantity);
}

// Where the block's tail is, once allocated; `create` hands it to the Sale.
struct Sale::Tail {
  std::size_t bytes = 0;
  std::byte* at = nullptr;
};

namespace {

thread_local Sale::Tail* pendingTail = nullptr;

/// An allocator for allocate_shared that asks for `Tail::bytes` more than
/// the control block (which holds the Sale) in the same allocation, and
/// tells where they start. It carries no state, so the control block grows
/// by nothing: the pending tail is this thread's, set around one
/// allocate_shared call, which allocates exactly once.
template <class T>
class TailAllocator {
 public:
  using value_type = T;

  TailAllocator() noexcept = default;
  template <class U>
  TailAllocator(const TailAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    static_assert(alignof(T) <= brimlo::BlockChunks::kAlignment);
    static_assert(alignof(SaleItem) <= brimlo::BlockChunks::kAlignment);
    constexpr std::size_t kAlign = alignof(SaleItem);
    const std::size_t head = (sizeof(T) * n + kAlign - 1) / kAlign * kAlign;
    Sale::Tail& tail = *pendingTail;
    auto* block = static_cast<std::byte*>(brimlo::BlockChunks::allocate(head + tail.bytes));
    tail.at = block + head;
    return reinterpret_cast<T*>(block);
  }
  void deallocate(T* block, std::size_t) noexcept { brimlo::BlockChunks::release(block); }

  friend bool operator==(const TailAllocator&, const TailAllocator&) noexcept { return true; }
};

std::uint32_t checkedSize(std::size_t size) {
  if (size > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("Sale: too long");
  return static_cast<std::uint32_t>(size);
}

}  // namespace

template <class FillLines>
Sale::Sale(Token, const Tail& tail, std::size_t itemCount, FillLines& fillLines, brimlo::DateTime date,
           std::string_view id, std::string_view comment)
    : dateMicros_(date.microsecondsSinceEpoch()),
      itemCount_(static_cast<std::uint32_t>(itemCount)),
      idSize_(static_cast<std::uint32_t>(id.size())),
      commentSize_(static_cast<std::uint32_t>(comment.size())),
      linesOffset_(static_cast<std::uint16_t>(tail.at - reinterpret_cast<std::byte*>(this))),
      dateUtc_(date.isUtc()) {
  // The tail starts where the control block that holds the Sale ends, a few
  // bytes past the Sale.
  static_assert(sizeof(Sale) + 64 <= std::numeric_limits<std::uint16_t>::max());
  fillLines(lines());  // builds all the lines or, throwing, none
  char* texts = const_cast<char*>(text());
  if (!id.empty()) std::memcpy(texts, id.data(), id.size());
  if (!comment.empty()) std::memcpy(texts + id.size(), comment.data(), comment.size());
}

Sale::~Sale() { std::destroy_n(lines(), itemCount_); }

template <class FillLines>
std::shared_ptr<Sale> Sale::make(std::size_t itemCount, FillLines fillLines, brimlo::DateTime date, std::string_view id,
                                 std::string_view comment) {
  checkedSize(itemCount);
  checkedSize(id.size());
  checkedSize(comment.size());
  Tail tail{itemCount * sizeof(SaleItem) + id.size() + comment.size()};
  pendingTail = &tail;
  return std::allocate_shared<Sale>(TailAllocator<Sale>(), Token(), tail, itemCount, fillLines, date, id, comment);
}

std::shared_ptr<Sale> Sale::create(std::span<const SaleItem> items, brimlo::DateTime date, std::string_view id,
                                   std::string_view comment) {
  auto copy = [items](SaleItem* at) { std::uninitialized_copy(items.begin(), items.end(), at); };
  return make(items.size(), copy, date, id, comment);
}

std::shared_ptr<Sale> Sale::create(std::vector<SaleItem>&& items, brimlo::DateTime date, std::string_view id,
                                   std::string_view comment) {
  auto move = [&items](SaleItem* at) { std::uninitialized_move(items.begin(), items.end(), at); };
  return make(items.size(), move, date, id, comment);
}

double Sale::totalRevenue() const noexcept { return totalRevenueOf(items()); }

double Sale::totalProfit() const noexcept { return totalProfitOf(items()); }

double totalRevenueOf(std::span<const SaleItem> items) noexcept {
  double total = 0.0;
  for (const SaleItem& item : items) total += item.price() * static_cast<double>(item.quantity());
  return total;
}

double totalProfitOf(std::span<const SaleItem> items) noexcept {
  double total = 0.0;
  for (const SaleItem& item : items) total += (item.price() - item.cost()) * static_cast<double>(item.quantity());
  return total;
}

namespace {

bool isWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 ||
         c == 0xFEFF;
}

// Decodes the well-formed UTF-8 sequence at `pos`; 0 length when malformed.
struct Decoded {
  char32_t code;
  std::size_t length;
};

Decoded decodeAt(std::string_view s, std::size_t pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  std::size_t length = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || pos + length > s.size()) return {0, 0};
  char32_t code = length == 1 ? b0 : b0 & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return {0, 0};
    code = (code << 6) | (b & 0x3F);
  }
  return {code, length};
}

// Start of the code point that ends just before `end`, or `end` when the
// bytes there are not a whole code point.
std::size_t previousCodePoint(std::string_view s, std::size_t end) {
  std::size_t start = end;
  while (start > 0 && end - start < 4) {
    --start;
    if ((static_cast<unsigned char>(s[start]) & 0xC0) != 0x80) break;
  }
  return start;
}

}  // namespace

std::string trimmed(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Decoded d = decodeAt(text, begin);
    if (d.length == 0 || !isWhiteSpace(d.code)) break;
    begin += d.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t start = previousCodePoint(text, end);
    const Decoded d = decodeAt(text, start);
    if (d.length != end - start || !isWhiteSpace(d.code)) break;
    end = start;
  }
  return std::string(text.substr(begin, end - begin));
}
