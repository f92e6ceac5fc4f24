// Each record codec of the shop on hostile bytes. The first byte picks the
// codec (Product, SaleItem, Sale, AppSettings); the rest is the payload that
// follows the record's id byte in a file. A record that decodes must encode
// again to a fixed point.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "brimlo/binary/binary_reader_impl.h"
#include "fuzz_support.h"
#include "models/producto.g.h"
#include "models/sale.g.h"
#include "models/settings.g.h"

using namespace quilvo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const std::shared_ptr<const brimlo::TypeAdapter> kCodecs[] = {
      std::make_shared<ProductAdapter>(), std::make_shared<SaleItemAdapter>(), std::make_shared<SaleAdapter>(),
      std::make_shared<AppSettingsAdapter>()};
  const brimlo::TypeAdapter& codec = *kCodecs[data[0] % std::size(kCodecs)];

  brimlo::BinaryReaderImpl reader(data + 1, size - 1, programRegistry());
  brimlo::Value record;
  if (decodes([&] { record = codec.read(reader); })) {
    require(record.kind() == brimlo::ValueKind::Record, "a record codec read something else: " + record.typeName());
    checkRoundTrip(record);
  }
  return 0;
}
