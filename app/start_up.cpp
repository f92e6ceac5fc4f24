#include "start_up.h"

#include "models/producto.h"
#include "models/register_adapters.h"
#include "models/sale.h"
#include "models/settings.h"

namespace quilvo {

namespace {

brimlo::Future<void> rootInDocuments(brimlo::BrimloImpl& root, Platform& platform) {
  DocumentsDirectory& documents = platform.documentsDirectory();
  return root.initDocumentsDir([&documents] { return documents.path(); });
}

brimlo::Future<void> openBoxes(brimlo::BrimloImpl& root, StartUpProgress* progress = nullptr) {
  auto opening = [progress](const char* box) {
    if (progress) progress->openingBox = box;
  };
  opening(kSettingsBox);
  co_await root.openBox<AppSettings>(kSettingsBox);
  opening(kProductsBox);
  co_await root.openBox<Product>(kProductsBox);
  opening(kSalesBox);
  co_await root.openBox<Sale>(kSalesBox);
  opening("");
}

}  // namespace

brimlo::Future<void> openDatabase(brimlo::BrimloImpl& root, Platform& platform, StartUpProgress* progress) {
  co_await rootInDocuments(root, platform);
  if (progress) progress->documentsDir = root.homePath().value_or("");
  registerRecordAdapters(root);
  co_await openBoxes(root, progress);
}

brimlo::Future<void> reopenDatabase(brimlo::BrimloImpl& root, Platform& platform) {
  co_await rootInDocuments(root, platform);
  // Ids of Product, SaleItem, Sale, AppSettings; all four go in together.
  if (!root.isAdapterRegistered(0)) registerRecordAdapters(root);
  co_await openBoxes(root);
}

}  // namespace quilvo
