/*
 * Turns box keys and stored values into JSON text. jsonValue creates a JsonBuilder and hands it to
 * writeValue, which walks the value and calls itself for nested lists and maps; the helpers all
 * append to that one builder, which places the commas. Kinds that JSON has no form for become
 * small objects: a date is {"ms", "utc"}, a map is {"map": [[key, value], ...]}, a big integer is
 * {"bigint": "digits"}. Each record object begins with its type name.
 */
#include "json_output.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "brimlo/object/brimlo_list.h"
#include "models/producto.h"
#include "models/sale.h"
#include "models/settings.h"

namespace brimlo::tool {

namespace {

// Builds one JSON text; members and elements are separated as in
// {"key": 1, "value": [1, 2]}.
class JsonBuilder {
 public:
  // Appends text that must already be valid JSON, without a separator. Inside a container,
  // member() or element() has to come first.
  void raw(std::string_view text) { out_ += text; }
  void string(std::string_view text) { out_ += jsonString(text); }

  void beginObject() { open('{'); }
  void endObject() { close('}'); }
  void beginArray() { open('['); }
  void endArray() { close(']'); }
  /// Starts the next member of the current object.
  void member(std::string_view name) {
    // Writes the comma, if one is due, and the name; the caller then writes exactly one value,
    // without calling element().
    separate();
    string(name);
    out_ += ": ";
  }
  /// Starts the next element of the current array.
  void element() { separate(); }

  // Moves the text out, so this is the last call on a builder.
  std::string take() { return std::move(out_); }

 private:
  void open(char c) {
    out_ += c;
    // One flag for each open container, innermost last; true means nothing has been written in it
    // yet. A nested container thus leaves the comma state of its parent alone.
    first_.push_back(true);
  }
  void close(char c) {
    out_ += c;
    first_.pop_back();
  }
  void separate() {
    // For [1, 2] the flag is true at the 1, so no comma is written and the flag is cleared; at the
    // 2 it is false and ", " goes first. A container must be open, since back() on an empty vector
    // is undefined.
    if (!first_.back()) out_ += ", ";
    first_.back() = false;
  }

  std::string out_;
  std::vector<bool> first_;
};

void writeValue(JsonBuilder& json, const Value& value);

// The callback writes one value per element and leaves the separators to this function. An empty
// list gives [].
template <class List, class WriteElement>
void writeArray(JsonBuilder& json, const List& list, WriteElement writeElement) {
  json.beginArray();
  for (const auto& element : list) {
    json.element();
    writeElement(element);
  }
  json.endArray();
}

// Gives, for example, {"ms": 1709294709123, "utc": false}. Anything finer than a millisecond is
// not shown.
void writeDateTime(JsonBuilder& json, const DateTime& date) {
  json.beginObject();
  json.member("ms");
  json.raw(std::to_string(date.millisecondsSinceEpoch()));
  json.member("utc");
  json.raw(date.isUtc() ? "true" : "false");
  json.endObject();
}

void writeSaleItem(JsonBuilder& json, const SaleItem& item) {
  json.beginObject();
  json.member("type");
  json.string(SaleItem::kTypeName);
  json.member("productName");
  json.string(item.productName());
  json.member("price");
  json.raw(jsonDouble(item.price()));
  json.member("cost");
  json.raw(jsonDouble(item.cost()));
  json.member("quantity");
  json.raw(std::to_string(item.quantity()));
  json.endObject();
}

void writeRecord(JsonBuilder& json, const Record& record) {
  // Returns at once because writeSaleItem opens and closes an object of its own; the same function
  // writes the lines inside a sale.
  if (const auto* item = dynamic_cast<const SaleItem*>(&record)) return writeSaleItem(json, *item);
  json.beginObject();
  json.member("type");
  json.string(record.typeName());
  // A record that matches none of these types still gives a valid object, holding only its type
  // name.
  if (const auto* product = dynamic_cast<const Product*>(&record)) {
    json.member("name");
    json.string(product->name());
    json.member("price");
    json.raw(jsonDouble(product->price()));
    json.member("cost");
    // A missing cost is null, which keeps it apart from a cost of 0.0.
    json.raw(product->cost() ? jsonDouble(*product->cost()) : "null");
  } else if (const auto* sale = dynamic_cast<const Sale*>(&record)) {
    json.member("items");
    writeArray(json, sale->items(), [&](const SaleItem& item) { writeSaleItem(json, item); });
    json.member("date");
    writeDateTime(json, sale->date());
    json.member("id");
    json.string(sale->id());
    json.member("comment");
    json.string(sale->comment());
  } else if (const auto* settings = dynamic_cast<const AppSettings*>(&record)) {
    json.member("backgroundImagePath");
    if (settings->backgroundImagePath())
      json.string(*settings->backgroundImagePath());
    else
      json.raw("null");
    json.member("businessName");
    json.string(settings->businessName());
  }
  json.endObject();
}

// Writes exactly one value for each kind handled. A new kind needs a case here, or nothing would
// follow the member name or comma already written and the JSON would be broken.
void writeValue(JsonBuilder& json, const Value& value) {
  switch (value.kind()) {
    case ValueKind::Null:
      return json.raw("null");
    case ValueKind::Int:
      return json.raw(std::to_string(value.asInt()));
    case ValueKind::Double:
      return json.raw(jsonDouble(value.asDouble()));
    case ValueKind::Bool:
      return json.raw(value.asBool() ? "true" : "false");
    case ValueKind::String:
      return json.string(value.asString());
    case ValueKind::Bytes:
      // Bytes come out as numbers, so the two bytes 0 and 255 give [0, 255].
      return writeArray(json, value.asBytes(), [&](std::uint8_t b) { json.raw(std::to_string(b)); });
    case ValueKind::IntList:
      return writeArray(json, value.asIntList(), [&](std::int64_t i) { json.raw(std::to_string(i)); });
    case ValueKind::DoubleList:
      return writeArray(json, value.asDoubleList(), [&](double d) { json.raw(jsonDouble(d)); });
    case ValueKind::BoolList:
      return writeArray(json, value.asBoolList(), [&](bool b) { json.raw(b ? "true" : "false"); });
    case ValueKind::StringList:
      return writeArray(json, value.asStringList(), [&](const std::string& s) { json.string(s); });
    case ValueKind::List:
      return writeArray(json, value.asList(), [&](const Value& v) { writeValue(json, v); });
    case ValueKind::Map:
      // Map keys can be of any kind while JSON names must be strings, so entries are written as
      // pairs: a map from 1 to "a" becomes {"map": [[1, "a"]]}.
      json.beginObject();
      json.member("map");
      writeArray(json, value.asMap(), [&](const std::pair<Value, Value>& entry) {
        json.beginArray();
        json.element();
        writeValue(json, entry.first);
        json.element();
        writeValue(json, entry.second);
        json.endArray();
      });
      return json.endObject();
    // Both date kinds give the same form, so the output does not tell which one was stored.
    case ValueKind::DateTime:
    case ValueKind::DateTimeWithoutTZ:
      return writeDateTime(json, value.asDateTime());
    case ValueKind::BigInt:
      json.beginObject();
      json.member("bigint");
      // Written as a string because many JSON readers hold numbers as doubles and would round a
      // long integer.
      json.string(value.asBigInt().toString());
      return json.endObject();
    case ValueKind::BrimloList: {
      // Only the stored keys: resolving would need the other box open.
      const BrimloListImpl& list = *value.asBrimloList();
      json.beginObject();
      json.member("box");
      json.string(list.boxName());
      json.member("keys");
      // Used when the list has no keys from disk, so the output then has an empty "keys" array and
      // not a missing member.
      static const std::vector<BoxKey> kNoKeys;
      writeArray(json, list.keysFromDisk() ? *list.keysFromDisk() : kNoKeys,
                 [&](const BoxKey& key) { json.raw(jsonKey(key)); });
      return json.endObject();
    }
    case ValueKind::Record:
      return writeRecord(json, *value.asRecord());
  }
}

}  // namespace

// Bytes from 0x80 up are copied unchanged, so UTF-8 text stays as it is, and the result is valid
// JSON only if the input is valid UTF-8.
std::string jsonString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Without the cast, the bytes of "é" would be negative where char is signed, would count
        // as below 0x20 and be escaped one by one.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          // Room for the backslash, the u, four hex digits and the closing null.
          char escape[7];
          std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned char>(c));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string jsonDouble(double value) {
  // JSON has no literal for NaN or the infinities, so they become strings.
  if (std::isnan(value)) return "\"NaN\"";
  if (std::isinf(value)) return value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
  char buffer[32];
  // The shortest form of a double takes at most 24 characters, so 32 suffice and the error code
  // needs no check.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);  // shortest round trip
  std::string text(buffer, result.ptr);
  // 3.0 is first written as "3" and gets ".0" added, which keeps doubles apart from integers in
  // the output; "1.5" and "1e+20" stay as they are.
  if (text.find_first_of(".eE") == std::string::npos) text += ".0";
  return text;
}

// The quotes keep the integer key 7 apart from the string key "7".
std::string jsonKey(const BoxKey& key) {
  return key.isInt() ? std::to_string(key.asInt()) : jsonString(key.asString());
}

std::string jsonValue(const Value& value) {
  JsonBuilder json;
  writeValue(json, value);
  return json.take();
}

}  // namespace brimlo::tool
