#include "models/sale.g.h"

#include <memory>
#include <utility>

#include "models/field_table.h"
#include "models/sale.h"

brimlo::Value SaleItemAdapter::read(brimlo::BinaryReader& reader) const {
  const auto table = models::FieldTable::read(reader, SaleItem::kTypeName);
  return std::make_shared<SaleItem>(table.string(0, "productName"), table.floating(1, "price"),
                                    table.floating(2, "cost"), table.integer(3, "quantity"));
}

void SaleItemAdapter::write(brimlo::BinaryWriter& writer, const brimlo::Value& value) const {
  const auto item = models::recordOf<SaleItem>(value);
  models::writeFieldTable(writer, {item->productName(), item->price(), item->cost(), item->quantity()});
}

brimlo::Value SaleAdapter::read(brimlo::BinaryReader& reader) const {
  const auto table = models::FieldTable::read(reader, Sale::kTypeName);
  const brimlo::ValueList& stored = table.list(0, "items");
  std::vector<SaleItem> items;
  items.reserve(stored.size());
  for (const brimlo::Value& element : stored) {
    const auto item = element.recordAs<SaleItem>();
    if (!item) table.fail(0, "items", "a list of SaleItem records", "an element that is " + models::describe(element));
    items.push_back(*item);
  }
  return std::make_shared<Sale>(std::move(items), table.dateTime(1, "date"), table.string(2, "id"),
                                table.string(3, "comment"));
}

void SaleAdapter::write(brimlo::BinaryWriter& writer, const brimlo::Value& value) const {
  const auto sale = models::recordOf<Sale>(value);
  // Each line is written as a complete value so that it carries the id the
  // registry gave SaleItemAdapter.
  brimlo::ValueList items;
  items.reserve(sale->items().size());
  for (const SaleItem& item : sale->items()) items.emplace_back(std::make_shared<SaleItem>(item));
  models::writeFieldTable(writer, {brimlo::Value(std::move(items)), sale->date(), sale->id(), sale->comment()});
}
