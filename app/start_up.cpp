#include "start_up.h"

#include "models/producto.h"
#include "models/register_adapters.h"
#include "models/sale.h"
#include "models/settings.h"
#include "screens/backup/database_restore.h"

namespace quilvo {

namespace {

/// Roots `root` in the documents directory and settles a restore that was
/// interrupted there before any box file is read.
brimlo::Future<void> rootInDocuments(brimlo::BrimloImpl& root, Platform& platform) {
  DocumentsDirectory& documents = platform.documentsDirectory();
  co_await root.initDocumentsDir([&documents] { return documents.path(); });
  recoverInterruptedRestore(root.fileSystem(), *root.homePath());
}

brimlo::Future<void> openBoxes(brimlo::BrimloImpl& root, StartUpProgress* progress = nullptr) {
  auto opening = [progress](const char* box) {
    if (progress) progress->openingBox = box;
  };
  root.setDurable(true);  // a sale the shop was told is saved must survive a power cut
  ShopBoxes boxes(root);
  opening(kSettingsBox);
  co_await boxes.openSettings();
  opening(kProductsBox);
  co_await boxes.openProducts();
  opening(kSalesBox);
  co_await boxes.openSales();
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
