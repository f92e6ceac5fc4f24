#pragma once

// The payload of a record codec is a small field table: a field count byte,
// then for each field its index byte and one complete value. Writers put every
// field in index order; readers accept any order, let a repeated index win,
// ignore indices they do not know and treat a missing index as null.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brimlo/binary/binary_reader.h"
#include "brimlo/binary/binary_writer.h"
#include "brimlo/util/errors.h"
#include "brimlo/util/value.h"

namespace models {

/// The record of type R held by `value`, for a codec's write. Throws
/// brimlo::TypeFailure when `value` holds anything else.
template <class R>
std::shared_ptr<R> recordOf(const brimlo::Value& value) {
  auto record = value.recordAs<R>();
  if (!record) {
    throw brimlo::TypeFailure(std::string("Cannot write ") + value.typeName() + " as " + R::kTypeName +
                              ": the codec writes only " + R::kTypeName + " records.");
  }
  return record;
}

/// How an error message names the kind of `value`: "null", "an integer",
/// "a Product record", ...
std::string describe(const brimlo::Value& value);

/// Writes a field table one field after the other, with indices 0, 1, 2, ...
/// in call order; the caller announces the number of fields up front and
/// must write exactly that many. Record fields go through
/// BinaryWriter::write, so records nested in a field are written with their
/// registered id. Every call throws whatever the writer throws.
class FieldTableWriter {
 public:
  FieldTableWriter(brimlo::BinaryWriter& writer, int fieldCount) : writer_(writer) { writer_.writeByte(fieldCount); }

  void value(const brimlo::Value& field) {
    writer_.writeByte(next_++);
    writer_.write(field);
  }
  /// A string field, written without copying the text.
  void string(std::string_view field) {
    writer_.writeByte(next_++);
    writer_.writeStringValue(field);
  }
  /// A list of records of type R, each element a complete value, written
  /// without copying the records or building the list.
  template <class R>
  void records(std::span<const R> list) {
    writer_.writeByte(next_++);
    writer_.writeListValue(list.size(), [this, list](std::size_t i) {
      // A Value that points at the element without owning it: the element
      // outlives the write, and codecs only read the records they write.
      writer_.write(brimlo::Value(std::shared_ptr<R>(std::shared_ptr<void>(), const_cast<R*>(&list[i]))));
    });
  }

 private:
  brimlo::BinaryWriter& writer_;
  int next_ = 0;
};

/// Writes `fields` as a table with indices 0, 1, 2, ... in the given order
/// (see FieldTableWriter).
void writeFieldTable(brimlo::BinaryWriter& writer, std::initializer_list<brimlo::Value> fields);

/// A field table read back, with typed access that enforces the kind each
/// field must have. Every accessor throws brimlo::TypeFailure naming the
/// record, the field and the kind found when the field is missing, null
/// (unless the accessor allows null) or of another kind.
class FieldTable {
 public:
  /// Reads a whole table. Throws what the reader throws (RangeError for a cut
  /// table, BrimloError for an unknown type id, DecodingError for bad UTF-8).
  static FieldTable read(brimlo::BinaryReader& reader, std::string_view recordName);

  /// The value under `index`, or null when the table has none.
  const brimlo::Value& get(int index) const;

  std::string string(int index, std::string_view field) const;
  /// string(), moving the text out of the table instead of copying it.
  std::string takeString(int index, std::string_view field);
  std::optional<std::string> optionalString(int index, std::string_view field) const;
  /// A floating-point number (id 2); an integer (id 1) is refused.
  double floating(int index, std::string_view field) const;
  std::optional<double> optionalFloating(int index, std::string_view field) const;
  /// An integer (id 1); a floating-point number (id 2) is refused.
  std::int64_t integer(int index, std::string_view field) const;
  /// A date-time of either encoding (ids 18 and 16); one without time zone
  /// comes back as a local date-time.
  brimlo::DateTime dateTime(int index, std::string_view field) const;
  /// A list of values (id 10). An empty list of another list kind is accepted
  /// as empty, since it holds no element of a wrong kind either.
  const brimlo::ValueList& list(int index, std::string_view field) const;
  /// list(), moving the elements out of the table when no one else shares
  /// them instead of copying them.
  brimlo::ValueList takeList(int index, std::string_view field);

  /// Throws TypeFailure "Cannot read <record>: field <index> (<field>) must be
  /// <expected>, found <found>."; `found` defaults to the kind of the field's
  /// value.
  [[noreturn]] void fail(int index, std::string_view field, std::string_view expected,
                         std::optional<std::string> found = std::nullopt) const;

 private:
  explicit FieldTable(std::string_view recordName) : recordName_(recordName) {}

  /// The value under `index` for moving out of; null when the table has none.
  brimlo::Value* find(int index);

  std::string recordName_;
  // A table holds a handful of fields: a flat list is cheaper to build and
  // to search than a tree.
  std::vector<std::pair<int, brimlo::Value>> fields_;
};

}  // namespace models
