/*
 * Turns the field table of a record into typed values and back. Reading takes two steps:
 * FieldTable::read takes in the whole table without judging it, then the caller asks for a field
 * by index and the accessor checks its kind at that moment. Accessors look fields up through get
 * or find, and a wrong kind ends in fail, which words the error with describe. takeString and
 * takeList may empty the field they return, so they belong after any other use of that field.
 */
#include "models/field_table.h"

#include "brimlo/util/errors.h"

namespace models {

using brimlo::Value;
using brimlo::ValueKind;

// The words complete the sentence built by fail, article included. The switch has no default, so a
// compiler that checks switches over enums can point out a kind added later.
std::string describe(const Value& value) {
  switch (value.kind()) {
    case ValueKind::Null:
      return "null";
    case ValueKind::Int:
      return "an integer";
    case ValueKind::Double:
      return "a floating-point number";
    case ValueKind::Bool:
      return "a boolean";
    case ValueKind::String:
      return "a string";
    case ValueKind::Bytes:
      return "a byte list";
    case ValueKind::IntList:
      return "an integer list";
    case ValueKind::DoubleList:
      return "a floating-point list";
    case ValueKind::BoolList:
      return "a boolean list";
    case ValueKind::StringList:
      return "a string list";
    case ValueKind::List:
      return "a list";
    case ValueKind::Map:
      return "a map";
    case ValueKind::DateTime:
      return "a date-time";
    case ValueKind::DateTimeWithoutTZ:
      return "a date-time without time zone";
    case ValueKind::BigInt:
      return "a big integer";
    case ValueKind::BrimloList:
      return "a BrimloList";
    case ValueKind::Record:
      return "a " + value.asRecord()->typeName() + " record";
  }
  return "an unknown value";
}

namespace {

// A general List gives false too: list() has dealt with it before asking here.
bool isEmptyTypedList(const Value& value) {
  switch (value.kind()) {
    case ValueKind::Bytes:
      return value.asBytes().empty();
    case ValueKind::IntList:
      return value.asIntList().empty();
    case ValueKind::DoubleList:
      return value.asDoubleList().empty();
    case ValueKind::BoolList:
      return value.asBoolList().empty();
    case ValueKind::StringList:
      return value.asStringList().empty();
    default:
      return false;
  }
}

}  // namespace

void writeFieldTable(brimlo::BinaryWriter& writer, std::initializer_list<Value> fields) {
  FieldTableWriter table(writer, static_cast<int>(fields.size()));
  for (const Value& field : fields) table.value(field);
}

FieldTable FieldTable::read(brimlo::BinaryReader& reader, std::string_view recordName) {
  FieldTable table(recordName);
  const int count = reader.readByte();
  table.fields_.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const int index = reader.readByte();
    // Read for unknown indices too, since a field carries no length by which to skip it. Of two
    // fields with index 2, "a" then "b", one entry with "b" remains, so find may stop at its first
    // match.
    Value value = reader.read();
    // A repeated index replaces the earlier value.
    if (Value* existing = table.find(index)) {
      *existing = std::move(value);
    } else {
      table.fields_.emplace_back(index, std::move(value));
    }
  }
  return table;
}

Value* FieldTable::find(int index) {
  for (auto& [at, value] : fields_) {
    if (at == index) return &value;
  }
  return nullptr;
}

const Value& FieldTable::get(int index) const {
  // Lets a missing field come back by reference like a stored one. The const_cast below changes
  // nothing in the table, as find only looks.
  static const Value kNull;
  const Value* value = const_cast<FieldTable*>(this)->find(index);
  return value ? *value : kNull;
}

void FieldTable::fail(int index, std::string_view field, std::string_view expected,
                      std::optional<std::string> found) const {
  // For a missing field get gives null, so the message ends "found null." A 2.5 where text is due
  // ends "must be a string, found a floating-point number."
  throw brimlo::TypeFailure("Cannot read " + recordName_ + ": field " + std::to_string(index) + " (" +
                            std::string(field) + ") must be " + std::string(expected) + ", found " +
                            found.value_or(describe(get(index))) + ".");
}

std::string FieldTable::string(int index, std::string_view field) const {
  const Value& v = get(index);
  if (v.kind() != ValueKind::String) fail(index, field, "a string");
  return v.asString();
}

std::string FieldTable::takeString(int index, std::string_view field) {
  Value* v = find(index);
  // The null check must come first, as a missing field has no kind to ask for. After the move the
  // field is still a String but its text is unspecified, so take it once.
  if (!v || v->kind() != ValueKind::String) fail(index, field, "a string");
  return std::move(std::get<std::string>(v->storage()));
}

std::optional<std::string> FieldTable::optionalString(int index, std::string_view field) const {
  const Value& v = get(index);
  // A missing field and a stored null look the same here; an empty string comes back as a string.
  if (v.isNull()) return std::nullopt;
  if (v.kind() != ValueKind::String) fail(index, field, "a string or null");
  return v.asString();
}

double FieldTable::floating(int index, std::string_view field) const {
  const Value& v = get(index);
  // Nothing is converted: a stored integer 5 is refused, not read as 5.0.
  if (v.kind() != ValueKind::Double) fail(index, field, "a floating-point number");
  return v.asDouble();
}

std::optional<double> FieldTable::optionalFloating(int index, std::string_view field) const {
  const Value& v = get(index);
  if (v.isNull()) return std::nullopt;
  if (v.kind() != ValueKind::Double) fail(index, field, "a floating-point number or null");
  return v.asDouble();
}

std::int64_t FieldTable::integer(int index, std::string_view field) const {
  const Value& v = get(index);
  if (v.kind() != ValueKind::Int) fail(index, field, "an integer");
  return v.asInt();
}

brimlo::DateTime FieldTable::dateTime(int index, std::string_view field) const {
  const Value& v = get(index);
  if (v.kind() != ValueKind::DateTime && v.kind() != ValueKind::DateTimeWithoutTZ) fail(index, field, "a date-time");
  const brimlo::DateTime& d = v.asDateTime();
  // Keep a plain DateTime: a record's date is written back with the zone flag.
  return brimlo::DateTime::fromMicrosecondsSinceEpoch(d.microsecondsSinceEpoch(), d.isUtc());
}

const brimlo::ValueList& FieldTable::list(int index, std::string_view field) const {
  // Static because the function returns a reference, which must outlive the call.
  static const brimlo::ValueList kEmpty;
  const Value& v = get(index);
  if (v.kind() == ValueKind::List) return v.asList();
  if (isEmptyTypedList(v)) return kEmpty;
  fail(index, field, "a list");
}

brimlo::ValueList FieldTable::takeList(int index, std::string_view field) {
  // Throws for a missing field or a wrong kind, so what gets past this line is a List or an empty
  // typed list.
  const brimlo::ValueList& elements = list(index, field);
  Value* v = find(index);
  if (!v || v->kind() != ValueKind::List) return elements;  // an empty list of another kind
  auto& shared = std::get<std::shared_ptr<brimlo::ValueList>>(v->storage());
  // Moves only when the table is the sole owner. Values can share one list, and moving from a
  // shared one would empty it for the other holders, so that case copies.
  if (shared.use_count() == 1) return std::move(*shared);
  return elements;
}

}  // namespace models
