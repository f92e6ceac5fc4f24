#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "models/pooled_text.h"
#include "object/brimlo_object.h"
#include "util/value.h"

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
/// key. Owns its lines by value (a box may hold a great many sales).
class Sale : public brimlo::BrimloObject {
 public:
  static constexpr const char* kTypeName = "Sale";

  /// Takes the fields as given; callers trim the comment (see `trimmed`).
  Sale(std::vector<SaleItem> items, brimlo::DateTime date, std::string id, std::string comment)
      : items_(std::move(items)), date_(date), id_(std::move(id)), comment_(std::move(comment)) {}

  /// The lines, in the order in which they were added.
  const std::vector<SaleItem>& items() const noexcept { return items_; }
  /// When the sale was recorded (local time; kept to the millisecond on disk).
  const brimlo::DateTime& date() const noexcept { return date_; }
  /// Version-4 UUID text, kept across edits.
  const std::string& id() const noexcept { return id_; }
  const std::string& comment() const noexcept { return comment_; }

  /// Sum of price × quantity over the lines, in order, from 0.0.
  double totalRevenue() const noexcept;
  /// Sum of (price − cost) × quantity over the lines, in order, from 0.0.
  /// Negative when costs exceed prices; nothing clamps it.
  double totalProfit() const noexcept;

  std::string typeName() const override { return kTypeName; }

 private:
  std::vector<SaleItem> items_;
  brimlo::DateTime date_;
  std::string id_;
  std::string comment_;
};

/// `text` without leading and trailing white space (every Unicode White_Space
/// character and the byte-order mark U+FEFF). Invalid UTF-8 is left in place.
std::string trimmed(std::string_view text);
