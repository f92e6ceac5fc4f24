// Writes the seed corpora of the fuzz targets: every value kind of the box
// format and every shop record, as the engine encodes them, plus the byte
// fixtures of the format (a frame cut off, an unknown key kind, an unknown
// type id, a boolean byte of 2, ...).
//
//   fuzz_seeds DIR    writes DIR/frames, DIR/value, DIR/records, DIR/dump,
//                     DIR/sale_direct

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "brimlo/binary/binary_writer_impl.h"
#include "brimlo/binary/frame_layout.h"
#include "brimlo/box/frame.h"
#include "brimlo/crypto/crc32.h"
#include "fuzz_support.h"
#include "models/producto.h"
#include "models/sale.h"
#include "models/settings.h"

namespace {

namespace fs = std::filesystem;
using brimlo::BoxKey;
using brimlo::Value;
using Bytes = std::vector<std::uint8_t>;
using namespace quilvo::fuzz;

// A value to encode and the name its seed file gets, with "box_" in front for its box file. Seeds
// of one directory need distinct names, since writeSeed replaces a file that already exists.
struct Sample {
  std::string name;
  Value value;
};

// Date and id are constants, so each run writes the same sale. The texts hold letters outside
// ASCII and a line break, which gives the fuzzer multi-byte UTF-8 to mutate.
std::shared_ptr<Sale> sampleSale() {
  return Sale::create(std::vector<SaleItem>{SaleItem("Pan", 1.5, 0, 2), SaleItem("Té", 3.0, 1.5, 1)},
                      brimlo::DateTime::fromMillisecondsSinceEpoch(1709294709123, false),
                      "f47ac10b-58cc-4372-a567-0e02b2c3d479", "línea 1\nlínea 2");
}

// One record of each codec, in the order the records target picks them.
std::vector<Sample> records() {
  // The positions are part of the seeds: main writes a record's position into the first byte of
  // its payload, and boxFiles takes records()[3] for the settings. A record put in front of the
  // settings would shift both.
  return {
      {"product", std::make_shared<Product>("Café \"molido\"", 5.0, 2.25)},
      {"sale_item", std::make_shared<SaleItem>("Pan", 1.5, 0, 2)},
      {"sale", sampleSale()},
      {"settings", std::make_shared<AppSettings>("C:\\img\\a.png", "Tienda")},
  };
}

std::vector<Sample> values() {
  // Several values sit at limits: 2^53 + 1 is the first positive integer a double cannot hold, -1
  // ms lies just before the epoch, and 600 characters are more than a one-byte length can count.
  // The position gives the key in boxFiles, so "true" gets key 1, which is deleted and written
  // again there.
  std::vector<Sample> samples = {
      {"null", Value()},
      {"true", true},
      {"int", std::int64_t{-42}},
      {"int_2_53_plus_1", std::int64_t{(1LL << 53) + 1}},
      {"int_max", std::numeric_limits<std::int64_t>::max()},
      {"double", 0.1},
      {"nan", std::numeric_limits<double>::quiet_NaN()},
      {"infinity", -std::numeric_limits<double>::infinity()},
      {"string", std::string("tab\t \xE2\x82\xAC")},
      {"empty_string", std::string()},
      {"bytes", brimlo::Bytes{0, 255}},
      {"int_list", brimlo::IntList{1, 2, 3}},
      {"double_list", brimlo::DoubleList{1.0, 2.5}},
      {"bool_list", brimlo::BoolList{true, false}},
      {"string_list", brimlo::StringList{"x", ""}},
      {"list", brimlo::ValueList{Value(1), Value(), Value("s"), Value(brimlo::ValueList{Value(2.5)})}},
      {"map", brimlo::ValueMap{{Value(1), Value("one")}, {Value("k"), Value(false)}}},
      {"date_time_utc", brimlo::DateTime::fromMillisecondsSinceEpoch(-1, true)},
      {"date_time_without_tz", brimlo::DateTimeWithoutTZ(brimlo::DateTime::fromMillisecondsSinceEpoch(86400000))},
      {"big_int", brimlo::BigInt::parse("-123456789012345678901234567890")},
      {"long_string", std::string(600, 'x')},
  };
  // The records go last, so the plain values keep the keys 0 to 20 in boxFiles and the records get
  // 21 to 24.
  for (auto& record : records()) samples.push_back(std::move(record));
  return samples;
}

// Takes pairs of hex digits with exactly one character between them: each step reads two and moves
// on three. "03 02" is read at offsets 0 and 3 and gives the bytes 3 and 2. A space at the end
// adds nothing, as the loop stops there.
Bytes hex(const std::string& text) {
  Bytes bytes;
  for (std::size_t i = 0; i + 1 < text.size(); i += 3) bytes.push_back(std::stoi(text.substr(i, 2), nullptr, 16));
  return bytes;
}

// Raw encodings that no writer makes: the format's edge cases.
std::vector<std::pair<std::string, Bytes>> rawValues() {
  // Each entry begins with its type id byte, because main writes the bytes unchanged next to the
  // encoded values and boxFiles puts them in frames as they are. The "raw_" prefix keeps the names
  // apart from those of values() in the shared directory.
  return {
      {"raw_int_one", hex("01 00 00 00 00 00 00 F0 3F")},
      {"raw_int_2_63", hex("01 00 00 00 00 00 00 E0 43")},
      {"raw_int_2_9", hex("01 33 33 33 33 33 33 07 40")},
      {"raw_bool_2", hex("03 02")},
      {"raw_unknown_type_13", hex("0D 00")},
      {"raw_brimlo_list", hex("0C 02 00 00 00 08 70 72 6F 64 75 63 74 73 00 01 00 00 00 01 01 6B")},
      {"raw_list_of_list", hex("0A 01 00 00 00 0A 01 00 00 00 00")},
      {"raw_date_time_out_of_range", hex("12 00 00 00 00 00 00 F0 7F 00")},
  };
}

/// A sale's field table as it follows the sale's id byte: the field count,
/// then each field's index and value, in the order given.
Bytes saleTable(const std::vector<std::pair<int, Value>>& fields) {
  // The registry is needed for the lines: a SaleItem inside a list is written as a record with its
  // registered id.
  brimlo::BinaryWriterImpl writer(programRegistry());
  // Counts the entries given, repeats and unknown indices included, so it matches what follows: a
  // table with field 2 twice starts with 5, one without the comment with 3.
  writer.writeByte(static_cast<int>(fields.size()));
  for (const auto& [index, value] : fields) {
    writer.writeByte(index);
    writer.write(value);
  }
  const auto bytes = writer.toBytes();
  return {bytes.begin(), bytes.end()};
}

// Sale payloads for the one-pass reader and the value-by-value path: the
// usual layout, and the layouts the one-pass reader leaves to the other.
std::vector<std::pair<std::string, Bytes>> saleTables() {
  // Shared by the tables below, so what sets a table apart stands in its own entry.
  const Value lines(brimlo::ValueList{Value(std::make_shared<SaleItem>("Pan", 1.5, 0, 2)),
                                      Value(std::make_shared<SaleItem>("Té", 3.0, 1.5, 1))});
  const Value date(brimlo::DateTime::fromMillisecondsSinceEpoch(1709294709123, true));
  const Value id("f47ac10b-58cc-4372-a567-0e02b2c3d479");
  const Value comment("línea 1\nlínea 2");
  const Bytes usual = saleTable({{0, lines}, {1, date}, {2, id}, {3, comment}});
  // Keeps the usual layout but fills a line with NaN, negative infinity and -3, which both reading
  // paths must give back alike.
  const Value odd(brimlo::ValueList{Value(std::make_shared<SaleItem>("x", std::numeric_limits<double>::quiet_NaN(),
                                                                     -std::numeric_limits<double>::infinity(), -3))});
  // By the rules of FieldTable the repeated id ends as "otro", field 7 is read and ignored, and
  // the missing comment counts as null. The cut-off table still announces four fields in its first
  // byte but stops halfway, so a reader runs out of input inside it.
  return {
      {"usual", usual},
      {"no_lines", saleTable({{0, Value(brimlo::ValueList{})}, {1, date}, {2, id}, {3, comment}})},
      {"odd_numbers", saleTable({{0, odd}, {1, date}, {2, id}, {3, Value("")}})},
      {"fields_reordered", saleTable({{3, comment}, {2, id}, {1, date}, {0, lines}})},
      {"date_without_zone",
       saleTable({{0, lines},
                  {1, Value(brimlo::DateTimeWithoutTZ(brimlo::DateTime::fromMillisecondsSinceEpoch(86400000)))},
                  {2, id},
                  {3, comment}})},
      {"comment_missing", saleTable({{0, lines}, {1, date}, {2, id}})},
      {"id_repeated", saleTable({{0, lines}, {1, date}, {2, id}, {2, Value("otro")}, {3, comment}})},
      {"unknown_field", saleTable({{0, lines}, {1, date}, {2, id}, {3, comment}, {7, Value(true)}})},
      {"line_is_a_product", saleTable({{0, Value(brimlo::ValueList{Value(std::make_shared<Product>("Pan", 1.5, 0.5))})},
                                       {1, date},
                                       {2, id},
                                       {3, comment}})},
      {"comment_is_a_number", saleTable({{0, lines}, {1, date}, {2, id}, {3, Value(2.5)}})},
      {"cut_off", Bytes(usual.begin(), usual.begin() + static_cast<std::ptrdiff_t>(usual.size() / 2))},
  };
}

Bytes frameBytes(const brimlo::Frame& frame) {
  // A new writer for each frame, so the bytes hold this frame and nothing written before it.
  brimlo::BinaryWriterImpl writer(programRegistry());
  writer.writeFrame(frame);
  const auto bytes = writer.toBytes();
  return {bytes.begin(), bytes.end()};
}

/// A frame around raw key and value bytes, with a correct checksum.
Bytes rawFrame(const Bytes& keyAndValue) {
  const auto length = static_cast<std::uint32_t>(keyAndValue.size() + brimlo::kMinFrameLength);
  Bytes frame;
  // Low byte first: a length of 300 (0x12C) begins with 2C, then 01.
  for (std::size_t i = 0; i < brimlo::kFrameLengthSize; ++i)
    frame.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
  frame.insert(frame.end(), keyAndValue.begin(), keyAndValue.end());
  // Computed once length, key and value are in place and before the checksum bytes are appended,
  // so it covers the length field too.
  const std::uint32_t crc = brimlo::Crc32::compute(frame.data(), 0, frame.size());
  for (std::size_t i = 0; i < brimlo::kFrameChecksumSize; ++i)
    frame.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
  return frame;
}

// `more` must be another vector than `to`: inserting a vector's own range into itself is
// undefined.
void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

void writeSeed(const fs::path& dir, const std::string& name, const Bytes& bytes) {
  fs::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Covers a file that did not open as well, because writing to a failed stream leaves it failed.
  // The throw reaches main's catch, so the seeds after this one are not written.
  if (!out) throw std::runtime_error("cannot write " + (dir / name).string());
}

// Box files: one per value, one with everything, a damaged tail, deletions,
// string keys and undecodable frames.
std::vector<std::pair<std::string, Bytes>> boxFiles() {
  std::vector<std::pair<std::string, Bytes>> files;
  Bytes everything;
  std::uint32_t key = 0;
  for (const Sample& sample : values()) {
    // Keys count up from 0, so no sample replaces another in the joined file.
    const Bytes frame = frameBytes(*brimlo::Frame::make(BoxKey(key++), sample.value));
    files.emplace_back("box_" + sample.name, frame);
    append(everything, frame);
  }
  for (const auto& [name, value] : rawValues()) {
    // The key in front of each raw value: kind byte 0, then the integer 7 in four bytes, low byte
    // first. Each of these files holds a single frame, so they can share the key.
    Bytes keyAndValue = hex("00 07 00 00 00 ");
    append(keyAndValue, value);
    files.emplace_back("box_" + name, rawFrame(keyAndValue));
  }
  append(everything, frameBytes(*brimlo::Frame::make(BoxKey("userSettings"), records()[3].value)));
  // Key 1 holds "true" from the loop above. It is deleted here and written again with 7 two frames
  // later, so the order decides what the box ends up with. The empty string key is deleted without
  // any frame having written it.
  append(everything, frameBytes(*brimlo::Frame::deletion(BoxKey(1))));
  append(everything, frameBytes(*brimlo::Frame::deletion(BoxKey(""))));
  append(everything, frameBytes(*brimlo::Frame::make(BoxKey(1), Value(std::int64_t{7}))));
  files.emplace_back("box_everything", everything);

  // A copy, so that box_everything stays whole. The frame added announces 32 bytes (20 in hex),
  // but only six are there.
  Bytes damaged = everything;
  append(damaged, hex("20 00 00 00 00 02 "));  // a frame cut off after its key
  files.emplace_back("box_damaged_tail", damaged);

  Bytes strayBytes = frameBytes(*brimlo::Frame::make(BoxKey(1), Value(true)));
  append(strayBytes, hex("00 01 "));
  files.emplace_back("box_stray_bytes", strayBytes);

  // rawFrame gives this frame and the next a matching length and checksum, so neither can be the
  // reason to refuse them. What remains is the key kind 2 here, and the bytes AA BB behind a
  // complete value there.
  files.emplace_back("box_unknown_key_kind", rawFrame(hex("02 00 00 00 ")));
  files.emplace_back("box_extra_value_bytes", rawFrame(hex("00 01 00 00 00 01 00 00 00 00 00 00 F0 3F AA BB ")));
  files.emplace_back("box_empty", Bytes{});
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  // 64 tells a wrong call from a failed run, which returns 1.
  if (argc != 2) {
    std::cerr << "usage: fuzz_seeds DIR\n";
    return 64;
  }
  const fs::path dir(argv[1]);
  try {
    for (const Sample& sample : values()) writeSeed(dir / "value", sample.name, encode(sample.value));
    for (const auto& [name, bytes] : rawValues()) writeSeed(dir / "value", name, bytes);

    const std::vector<Sample> codecs = records();
    for (std::size_t selector = 0; selector < codecs.size(); ++selector) {
      Bytes payload = encode(codecs[selector].value);
      // For the sale, third in the list, the id byte 34 gives way to 2; the rest stays as encoded.
      payload[0] = static_cast<std::uint8_t>(selector);  // the codec instead of the id byte
      writeSeed(dir / "records", codecs[selector].name, payload);
    }

    // These tables carry no id byte, since the target hands its input straight to the sale codec.
    for (const auto& [name, bytes] : saleTables()) writeSeed(dir / "sale_direct", name, bytes);

    for (const auto& [name, bytes] : boxFiles()) {
      writeSeed(dir / "frames", name, bytes);
      writeSeed(dir / "dump", name, bytes);
    }
  } catch (const std::exception& e) {
    std::cerr << "fuzz_seeds: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
