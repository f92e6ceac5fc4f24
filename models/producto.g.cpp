/*
 * Maps a Product to a three-field table and back; write's list order has to match the indices read
 * asks for.
 */
#include "models/producto.g.h"

#include <memory>

#include "models/field_table.h"
#include "models/producto.h"

brimlo::Value ProductAdapter::read(brimlo::BinaryReader& reader) const {
  const auto table = models::FieldTable::read(reader, Product::kTypeName);
  return std::make_shared<Product>(table.string(0, "name"), table.floating(1, "price"),
                                   table.optionalFloating(2, "cost"));
}

void ProductAdapter::write(brimlo::BinaryWriter& writer, const brimlo::Value& value) const {
  const auto product = models::recordOf<Product>(value);
  // A missing cost still takes index 2 as null, which optionalFloating reads back as no cost.
  models::writeFieldTable(
      writer, {product->name(), product->price(), product->cost() ? brimlo::Value(*product->cost()) : brimlo::Value()});
}
