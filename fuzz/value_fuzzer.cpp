// The value decoder on hostile bytes: one complete value (id byte and
// payload) with the program's codecs registered, and a key. Whatever decodes
// must encode again to a fixed point.

#include <cstddef>
#include <cstdint>

#include "brimlo/binary/binary_reader_impl.h"
#include "fuzz_support.h"

using namespace quilvo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brimlo::BinaryReaderImpl reader(data, size, programRegistry());
  brimlo::Value value;
  if (decodes([&] { value = reader.read(); })) {
    require(reader.usedBytes() <= size, "the reader moved past its bytes");
    checkRoundTrip(value);
  }

  brimlo::BinaryReaderImpl keyReader(data, size, programRegistry());
  decodes([&] { keyReader.readKey(); });
  return 0;
}
