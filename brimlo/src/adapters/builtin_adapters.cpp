#include "adapters/builtin_adapters.h"

#include <memory>

#include "adapters/big_int_adapter.h"
#include "brimlo/adapters/date_time_adapter.h"
#include "brimlo/adapters/date_time_with_timezone_adapter.h"

namespace brimlo {

void registerBuiltinAdapters(TypeRegistryImpl& registry) {
  registry.registerAdapter<DateTime>(std::make_shared<DateTimeWithTimezoneAdapter>(), true);
  registry.registerAdapter<DateTimeWithoutTZ>(std::make_shared<DateTimeAdapter>(), true);
  registry.registerAdapter<BigInt>(std::make_shared<BigIntAdapter>(), true);
}

}  // namespace brimlo
