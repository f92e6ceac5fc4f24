#pragma once

#include <optional>
#include <string>

#include "brimlo/object/brimlo_object.h"

/// One entry of the catalogue, stored in box "products" under an integer key.
/// Immutable: a change builds a new Product and stores it in place of the old.
/// Held by shared pointer (it has identity); detached until a box stores it.
class Product : public brimlo::BrimloObject {
 public:
  static constexpr const char* kTypeName = "Product";

  /// `cost` absent means no cost was recorded; it counts as 0 wherever a cost
  /// is needed.
  Product(std::string name, double price, std::optional<double> cost)
      : name_(std::move(name)), price_(price), cost_(cost) {}

  const std::string& name() const noexcept { return name_; }
  double price() const noexcept { return price_; }
  const std::optional<double>& cost() const noexcept { return cost_; }

  std::string typeName() const override { return kTypeName; }

 private:
  std::string name_;
  double price_;
  std::optional<double> cost_;
};
