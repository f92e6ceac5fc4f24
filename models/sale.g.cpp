#include "models/sale.g.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "models/field_table.h"
#include "models/sale.h"
#include "models/sale_direct_codec.h"

brimlo::Value SaleItemAdapter::read(brimlo::BinaryReader& reader) const {
  auto table = models::FieldTable::read(reader, SaleItem::kTypeName);
  // One statement per field, so that the fields are checked in index order.
  std::string productName = table.takeString(0, "productName");
  const double price = table.floating(1, "price");
  const double cost = table.floating(2, "cost");
  const std::int64_t quantity = table.integer(3, "quantity");
  return std::make_shared<SaleItem>(std::move(productName), price, cost, quantity);
}

void SaleItemAdapter::write(brimlo::BinaryWriter& writer, const brimlo::Value& value) const {
  const auto item = models::recordOf<SaleItem>(value);
  // The 4 must equal the number of calls below, whose order gives quantity index 3.
  models::FieldTableWriter table(writer, 4);
  table.string(item->productName());
  table.value(item->price());
  table.value(item->cost());
  table.value(item->quantity());
}

brimlo::Value SaleAdapter::read(brimlo::BinaryReader& reader) const {
  if (auto sale = models::readSaleDirect(reader)) return sale;
  return readValueByValue(reader);
}

brimlo::Value SaleAdapter::readValueByValue(brimlo::BinaryReader& reader) {
  auto table = models::FieldTable::read(reader, Sale::kTypeName);
  brimlo::ValueList stored = table.takeList(0, "items");
  std::vector<SaleItem> items;
  items.reserve(stored.size());
  for (brimlo::Value& element : stored) {
    auto item = element.recordAs<SaleItem>();
    if (!item) table.fail(0, "items", "a list of SaleItem records", "an element that is " + models::describe(element));
    // A line read just now is held by no one else: move it instead of copying.
    element = brimlo::Value();
    if (item.use_count() == 1) {
      items.push_back(std::move(*item));
    } else {
      items.push_back(*item);
    }
  }
  const brimlo::DateTime date = table.dateTime(1, "date");
  const std::string id = table.takeString(2, "id");
  return Sale::create(std::move(items), date, id, table.takeString(3, "comment"));
}

void SaleAdapter::write(brimlo::BinaryWriter& writer, const brimlo::Value& value) const {
  const auto sale = models::recordOf<Sale>(value);
  // This has to precede the table writer, whose constructor emits the count byte at once; after a
  // false return the whole table is written from the start.
  if (models::writeSaleDirect(writer, *sale)) return;
  models::FieldTableWriter table(writer, 4);
  // Each line is written as a complete value so that it carries the id the
  // registry gave SaleItemAdapter.
  table.records(sale->items());
  table.value(sale->date());
  table.string(sale->id());
  table.string(sale->comment());
}
