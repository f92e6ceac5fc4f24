// The sale codec's one-pass reader against its value-by-value path, on
// hostile bytes: the payload that follows a sale's id byte (34) in a file.
// Both must give the same sale from the same bytes, or fail with the same
// error, type and message alike. The one-pass reader stands in front of the
// other at every start-up, so a difference would be a sale that reads one way
// today and another way once the fast path leaves it to the slow one.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <typeinfo>

#include "brimlo/binary/binary_reader_impl.h"
#include "fuzz_support.h"
#include "models/sale.g.h"
#include "models/sale.h"

using namespace quilvo::fuzz;

namespace {

std::string bitsOf(double d) { return std::to_string(std::bit_cast<std::uint64_t>(d)); }

/// Every field of a sale, doubles by their bits (a NaN price must match too).
std::string describe(const Sale& sale) {
  std::string text = "date " + std::to_string(sale.date().microsecondsSinceEpoch()) +
                     (sale.date().isUtc() ? " utc" : " local") + ", id \"" + std::string(sale.id()) + "\", comment \"" +
                     std::string(sale.comment()) + "\", lines:";
  for (const SaleItem& item : sale.items()) {
    text += " [\"" + item.productName() + "\" " + bitsOf(item.price()) + " " + bitsOf(item.cost()) + " " +
            std::to_string(item.quantity()) + "]";
  }
  return text;
}

/// What one reading gave: the sale and the bytes it took, or the error's type
/// and message. A failure the engine does not document for damaged input
/// escapes, and the fuzzer reports the input.
template <class Read>
std::string outcomeOf(const std::uint8_t* data, std::size_t size, Read read) {
  brimlo::BinaryReaderImpl reader(data, size, programRegistry());
  brimlo::Value value;
  try {
    value = read(reader);
  } catch (const std::exception& e) {
    if (!isDecodingFailure(e)) throw;
    return std::string("error ") + typeid(e).name() + ": " + e.what();
  }
  const auto sale = value.recordAs<Sale>();
  require(sale != nullptr, "the sale codec read something else: " + value.typeName());
  return "sale of " + std::to_string(reader.usedBytes()) + " bytes: " + describe(*sale);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const SaleAdapter kCodec;
  const std::string withOnePass =
      outcomeOf(data, size, [](brimlo::BinaryReader& reader) { return kCodec.read(reader); });
  const std::string valueByValue = outcomeOf(data, size, SaleAdapter::readValueByValue);
  require(withOnePass == valueByValue, "the one-pass sale reader and the value-by-value path differ:\n  one pass: " +
                                           withOnePass + "\n  value by value: " + valueByValue);
  return 0;
}
