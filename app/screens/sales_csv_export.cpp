/*
 * Exports the stored sales to a CSV file in the documents directory and then offers that file for
 * sharing. The sales are collected first; finding the directory, writing on a pool thread and
 * sharing follow as asynchronous steps, each started by the end of the one before. The running
 * flag spans all of these steps and turns away a second export meanwhile. A failure in any of them
 * ends in stop(), which logs it and clears the flag.
 */
#include "sales_csv_export.h"

#include <QFutureWatcher>
#include <QSaveFile>
#include <QtConcurrent>
#include <QtDebug>

#include "brimlo/brimlo_impl.h"
#include "platform/qt_event_loop.h"

namespace quilvo {

SalesCsvExport::SalesCsvExport(QObject* parent) : SalesCsvExport(brimlo::Brimlo(), nullptr, parent) {}

SalesCsvExport::SalesCsvExport(brimlo::BrimloImpl& root, Platform* platform, QObject* parent)
    : QObject(parent), root_(root), platform_(platform) {}

SalesCsvExport::~SalesCsvExport() = default;

void SalesCsvExport::setPlatform(Platform* platform) {
  if (platform == platform_) return;
  platform_ = platform;
  emit platformChanged();
}

void SalesCsvExport::setRunning(bool running) {
  if (running == running_) return;
  running_ = running;
  emit runningChanged();
}

void SalesCsvExport::stop(const QString& failure) {
  qWarning().noquote() << "CSV export stopped:" << failure;
  setRunning(false);
}

void SalesCsvExport::exportSalesToCSV() {
  if (running_) return;
  if (!platform_) {
    qWarning("CSV export: no platform facilities");
    return;
  }
  // Taken now, before the first wait: what is recorded later is not exported.
  auto sales = std::make_shared<SaleSnapshot>();
  try {
    const auto box = root_.box<Sale>("sales");
    sales->reserve(box->length());
    box->forEach([&](const brimlo::BoxKey&, const brimlo::Value& value) {
      // Values that do not read as a Sale are skipped.
      if (auto sale = value.recordAs<Sale>()) sales->push_back(std::move(sale));
    });
  } catch (...) {
    qWarning().noquote() << "CSV export:" << QString::fromStdString(describeError(std::current_exception()));
    return;
  }
  setRunning(true);
  // The directory may arrive after this object is destroyed, so the callback checks a guarded
  // pointer before touching it.
  QPointer<SalesCsvExport> self(this);
  brimlo::Future<std::string> directory;
  try {
    // This call can fail in two ways: by throwing at once, caught here, or through the future,
    // checked in the callback.
    directory = platform_->documentsDirectory().path();
  } catch (...) {
    stop(QString::fromStdString(describeError(std::current_exception())));
    return;
  }
  directory.onComplete([self, sales](const brimlo::Future<std::string>& found) {
    if (!self) return;
    if (found.hasError()) return self->stop(QString::fromStdString(describeError(found.error())));
    self->writeInBackground(sales, QString::fromStdString(found.get()) + QLatin1Char('/') + kFileName);
  });
}

void SalesCsvExport::writeInBackground(std::shared_ptr<const SaleSnapshot> sales, const QString& path) {
  // The watcher is a child of this object, which is also the context of the connection, so
  // destroying the exporter drops the callback. The task holds its own share of the sales and a
  // copy of the path and uses no member, so it can outlast the exporter.
  auto* watcher = new QFutureWatcher<QString>(this);
  // Connected before setFuture() so that even a task that ends at once is noticed.
  connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher, path] {
    const QString failure = watcher->result();
    // Deleted later because this code runs inside the watcher's own signal.
    watcher->deleteLater();
    if (!failure.isEmpty()) return stop(failure);
    share(path);
  });
  watcher->setFuture(QtConcurrent::run([sales = std::move(sales), path] { return writeSalesFile(path, *sales); }));
}

void SalesCsvExport::share(const QString& path) {
  QPointer<SalesCsvExport> self(this);
  brimlo::Future<void> shared;
  try {
    shared = platform_->share().shareFiles({path}, QString::fromLatin1(kShareText));
  } catch (...) {
    return stop(QString::fromStdString(describeError(std::current_exception())));
  }
  shared.onComplete([self](const brimlo::Future<void>& done) {
    if (!self) return;
    if (done.hasError()) return self->stop(QString::fromStdString(describeError(done.error())));
    // Cleared before the message goes out, so whoever handles the message can already start
    // another export.
    self->setRunning(false);
    emit self->messageRequested(QString::fromLatin1(kDoneMessage), QStringLiteral("success"));
  });
}

// Returns an empty string on success, otherwise the failure text. QSaveFile writes to a temporary
// file and replaces `path` only in commit(), so a failed open or write leaves an earlier file
// there as it was. The conditions are tried in order and the first failure skips the rest.
QString SalesCsvExport::save(const QString& path, const std::function<bool(QSaveFile& file)>& write) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || !write(file) || !file.commit())
    return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
  return {};
}

QString SalesCsvExport::writeFile(const QString& path, const std::string& bytes) {
  return save(path, [&bytes](QSaveFile& file) {
    // A short write counts as a failure.
    return file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
  });
}

QString SalesCsvExport::writeSalesFile(const QString& path, const SaleSnapshot& sales) {
  return save(path, [&sales](QSaveFile& file) {
    // Returning false for a piece makes writeSalesCsv stop and return false, which in turn keeps
    // save() from committing.
    return writeSalesCsv(sales, [&file](std::string_view piece) {
      return file.write(piece.data(), qint64(piece.size())) == qint64(piece.size());
    });
  });
}

}  // namespace quilvo
