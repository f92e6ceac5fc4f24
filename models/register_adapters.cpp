/*
 * Pairs each record class with its own codec instance; ids come from the codecs' kTypeId
 * constants, so AppSettings keeps 3 although it is registered second.
 */
#include "models/register_adapters.h"

#include <memory>

#include "models/producto.g.h"
#include "models/producto.h"
#include "models/sale.g.h"
#include "models/sale.h"
#include "models/settings.g.h"
#include "models/settings.h"

void registerRecordAdapters(brimlo::TypeRegistryImpl& registry) {
  registry.registerAdapter<Product>(std::make_shared<ProductAdapter>());
  registry.registerAdapter<AppSettings>(std::make_shared<AppSettingsAdapter>());
  registry.registerAdapter<SaleItem>(std::make_shared<SaleItemAdapter>());
  registry.registerAdapter<Sale>(std::make_shared<SaleAdapter>());
}
