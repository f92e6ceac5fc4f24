#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brimlo/object/brimlo_object.h"
#include "brimlo/util/value.h"
#include "models/pooled_text.h"

class Product;

/// One line of a sale: a copy of the product's data at the moment of the
/// sale, so later catalogue changes leave recorded sales alone. A plain,
/// copyable value; it lives only inside a Sale.
///
/// The product name is immutable and shared between lines: a ledger repeats
/// the same few names across a great many sales, so every line holds the
/// pooled copy of its name (models/pooled_text.h).
class SaleItem : public brimlo::Record {
 public:
  static constexpr const char* kTypeName = "SaleItem";

  SaleItem(std::string productName, double price, double cost, std::int64_t quantity)
      : SaleItem(models::PooledText::pooled(productName), price, cost, quantity) {}
  SaleItem(models::PooledText productName, double price, double cost, std::int64_t quantity)
      : productName_(std::move(productName)), price_(price), cost_(cost), quantity_(quantity) {}

  /// A line for `quantity` units of `product`; a product without cost sells
  /// with cost 0.
  static SaleItem fromProduct(const Product& product, std::int64_t quantity);

  const std::string& productName() const noexcept { return productName_.get(); }
  double price() const noexcept { return price_; }
  double cost() const noexcept { return cost_; }
  std::int64_t quantity() const noexcept { return quantity_; }

  std::string typeName() const override { return kTypeName; }

 private:
  models::PooledText productName_;
  double price_;
  double cost_;
  std::int64_t quantity_;
};

/// One recorded sale, stored in box "sales" under an integer key. Immutable:
/// an edit builds a new Sale with the same `id` and stores it under the old
/// key.
///
/// A box may hold a great many sales, each kept decoded in memory, so a Sale
/// is one heap block: the shared_ptr's control block, the Sale, and after it
/// its lines, id and comment. Hence it is only made by `create`, and its
/// accessors are views into that block, valid as long as the Sale lives.
/// The blocks are carved out of larger chunks (brimlo/util/block_chunks.h).
class Sale : public brimlo::BrimloObject {
  struct Token {
    explicit Token() = default;
  };

 public:
  struct Tail;  // opaque: where `create` put the lines and texts
  static constexpr const char* kTypeName = "Sale";

  /// A sale with copies of `items`, `id` and `comment`, taken as given;
  /// callers trim the comment (see `trimmed`). std::length_error when there
  /// are 2^32 lines or more, or a text of 4 GiB or more.
  static std::shared_ptr<Sale> create(std::span<const SaleItem> items, brimlo::DateTime date, std::string_view id,
                                      std::string_view comment);
  /// As above, moving the lines out of `items` (which keeps its moved-from
  /// lines) instead of copying them.
  static std::shared_ptr<Sale> create(std::vector<SaleItem>&& items, brimlo::DateTime date, std::string_view id,
                                      std::string_view comment);

  /// Only for `create`, which alone can name the Token.
  template <class FillLines>
  Sale(Token, const Tail& tail, std::size_t itemCount, FillLines& fillLines, brimlo::DateTime date, std::string_view id,
       std::string_view comment);
  ~Sale() override;

  /// The lines, in the order in which they were added.
  std::span<const SaleItem> items() const noexcept { return {lines(), itemCount_}; }
  /// When the sale was recorded (local time; kept to the millisecond on disk).
  brimlo::DateTime date() const noexcept { return brimlo::DateTime::fromMicrosecondsSinceEpoch(dateMicros_, dateUtc_); }
  /// Version-4 UUID text, kept across edits.
  std::string_view id() const noexcept { return {text(), idSize_}; }
  std::string_view comment() const noexcept { return {text() + idSize_, commentSize_}; }

  /// Sum of price × quantity over the lines, in order, from 0.0.
  double totalRevenue() const noexcept;
  /// Sum of (price − cost) × quantity over the lines, in order, from 0.0.
  /// Negative when costs exceed prices; nothing clamps it.
  double totalProfit() const noexcept;

  std::string typeName() const override { return kTypeName; }

 private:
  template <class FillLines>
  static std::shared_ptr<Sale> make(std::size_t itemCount, FillLines fillLines, brimlo::DateTime date,
                                    std::string_view id, std::string_view comment);

  SaleItem* lines() const noexcept {
    return reinterpret_cast<SaleItem*>(const_cast<std::byte*>(reinterpret_cast<const std::byte*>(this)) + linesOffset_);
  }
  // The texts follow the lines in the block.
  const char* text() const noexcept { return reinterpret_cast<const char*>(lines() + itemCount_); }

  // A million sales are kept at once: the fields are packed into as few
  // bytes as they take, the lines found from the Sale's own address.
  std::int64_t dateMicros_;
  std::uint32_t itemCount_;
  std::uint32_t idSize_;
  std::uint32_t commentSize_;
  std::uint16_t linesOffset_;  // from `this` to the lines, a little past the Sale in its block
  bool dateUtc_;
};

/// The sums of price x quantity and of (price - cost) x quantity over `items`,
/// in their order: a sale's totals, and those of lines still being edited.
double totalRevenueOf(std::span<const SaleItem> items) noexcept;
double totalProfitOf(std::span<const SaleItem> items) noexcept;

/// `text` without leading and trailing white space (every Unicode White_Space
/// character and the byte-order mark U+FEFF). Invalid UTF-8 is left in place.
std::string trimmed(std::string_view text);
