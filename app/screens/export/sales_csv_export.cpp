/*
 * Gathers the stored sales into a snapshot on the calling thread and hands DocumentExport a job
 * that streams them as CSV into a file. The job reports back through its returned text, empty for
 * success, while DocumentExport's signals drive this object's own. Every write goes through
 * save(), so the whole-buffer and the streamed form replace the target in the same way.
 */
#include "sales_csv_export.h"

#include <QSaveFile>
#include <QtDebug>

#include "brimlo/brimlo_impl.h"
#include "message_kind.h"
#include "platform/qt_event_loop.h"
#include "shop_boxes.h"

namespace quilvo {

SalesCsvExport::SalesCsvExport(QObject* parent) : SalesCsvExport(brimlo::Brimlo(), nullptr, parent) {}

SalesCsvExport::SalesCsvExport(brimlo::BrimloImpl& root, Platform* platform, QObject* parent)
    : QObject(parent), root_(root), platform_(platform) {
  connect(&export_, &DocumentExport::runningChanged, this, &SalesCsvExport::runningChanged);
  connect(&export_, &DocumentExport::shared, this,
          [this] { emit messageRequested(QString::fromLatin1(kDoneMessage), messageKindName(MessageKind::Success)); });
}

SalesCsvExport::~SalesCsvExport() = default;

void SalesCsvExport::setPlatform(Platform* platform) {
  if (platform == platform_) return;
  platform_ = platform;
  emit platformChanged();
}

void SalesCsvExport::exportSalesToCSV() {
  if (running()) return;
  if (!platform_) {
    qWarning("CSV export: no platform facilities");
    return;
  }
  // Taken now, before the first wait: what is recorded later is not exported.
  auto sales = std::make_shared<SaleSnapshot>();
  // Anything thrown while reading the box ends the call before export_ starts, so running() stays
  // false.
  try {
    const auto box = ShopBoxes(root_).sales();
    sales->reserve(box->length());
    box->forEach([&](const brimlo::BoxKey&, const brimlo::Value& value) {
      // Entries that give no Sale are skipped, so the reserved length is only an upper bound.
      if (auto sale = value.recordAs<Sale>()) sales->push_back(std::move(sale));
    });
  } catch (...) {
    qWarning().noquote() << "CSV export:" << QString::fromStdString(describeError(std::current_exception()));
    return;
  }
  // The job owns the snapshot and captures no `this`, so it can finish after this object is gone.
  export_.start(*platform_, QString::fromLatin1(kFileName), QString::fromLatin1(kShareText),
                [sales = std::shared_ptr<const SaleSnapshot>(std::move(sales))](const QString& path) {
                  return writeSalesFile(path, *sales);
                });
}

QString SalesCsvExport::save(const QString& path, const std::function<bool(QSaveFile& file)>& write) {
  QSaveFile file(path);
  // The order matters: a failed write skips commit(), and QSaveFile then discards its temporary
  // file, leaving an older file at `path` untouched.
  if (!file.open(QIODevice::WriteOnly) || !write(file) || !file.commit())
    return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
  return {};
}

QString SalesCsvExport::writeFile(const QString& path, const std::string& bytes) {
  return save(path, [&bytes](QSaveFile& file) {
    return file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
  });
}

QString SalesCsvExport::writeSalesFile(const QString& path, const SaleSnapshot& sales) {
  return save(path, [&sales](QSaveFile& file) {
    return writeSalesCsv(sales, [&file](std::string_view piece) {
      // A short write returns false, which stops writeSalesCsv and so prevents the commit.
      return file.write(piece.data(), qint64(piece.size())) == qint64(piece.size());
    });
  });
}

}  // namespace quilvo
