#include "models/producto.g.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "models/field_table.h"
#include "models/producto.h"

brimlo::Value ProductAdapter::read(brimlo::BinaryReader& reader) const {
  const auto table = models::FieldTable::read(reader, Product::kTypeName);
  // One statement per field: the fields are checked in index order, so a
  // table with several bad fields names the first of them on every compiler.
  std::string name = table.string(0, "name");
  const double price = table.floating(1, "price");
  const std::optional<double> cost = table.optionalFloating(2, "cost");
  return std::make_shared<Product>(std::move(name), price, cost);
}

void ProductAdapter::write(brimlo::BinaryWriter& writer, const brimlo::Value& value) const {
  const auto product = models::recordOf<Product>(value);
  // A missing cost still takes index 2 as null, which optionalFloating reads back as no cost.
  models::writeFieldTable(
      writer, {product->name(), product->price(), product->cost() ? brimlo::Value(*product->cost()) : brimlo::Value()});
}
