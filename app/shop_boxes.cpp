/*
 * Pairs each box name with its record type and hands both to the root. No box is kept here, so
 * every call asks the root again and follows a box that was closed and reopened.
 */
#include "shop_boxes.h"

#include "models/producto.h"
#include "models/sale.h"
#include "models/settings.h"

namespace quilvo {

ShopBoxes::ShopBoxes() : ShopBoxes(brimlo::Brimlo()) {}

std::shared_ptr<brimlo::BoxImpl> ShopBoxes::settings() const { return root_.box<AppSettings>(kSettingsBox); }
std::shared_ptr<brimlo::BoxImpl> ShopBoxes::products() const { return root_.box<Product>(kProductsBox); }
std::shared_ptr<brimlo::BoxImpl> ShopBoxes::sales() const { return root_.box<Sale>(kSalesBox); }

brimlo::Future<std::shared_ptr<brimlo::BoxImpl>> ShopBoxes::openSettings() {
  return root_.openBox<AppSettings>(kSettingsBox);
}
brimlo::Future<std::shared_ptr<brimlo::BoxImpl>> ShopBoxes::openProducts() {
  return root_.openBox<Product>(kProductsBox);
}
brimlo::Future<std::shared_ptr<brimlo::BoxImpl>> ShopBoxes::openSales() { return root_.openBox<Sale>(kSalesBox); }

std::shared_ptr<AppSettings> ShopBoxes::storedSettings() const {
  // settings() throws before the key is looked up, so null means an open box without the record.
  return settings()->getAs<AppSettings>(brimlo::BoxKey(kSettingsKey));
}

}  // namespace quilvo
