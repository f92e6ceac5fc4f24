#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "document_export.h"
#include "platform/platform.h"
#include "sales_csv.h"

class QSaveFile;

namespace brimlo {
class BrimloImpl;
}

namespace quilvo {

/// The sales screen's CSV export (`exportSalesToCSV`): every line of every
/// sale of box "sales", whatever the screen shows, written to
/// "<documents>/ventas_export.csv" (replacing an older file) and handed to the
/// desktop's share facility with "Exportacion de Ventas"; then it asks for
/// "CSV exportado exitosamente" (kind "success").
///
/// The sales are taken from the box on the UI thread when the export starts;
/// a sale recorded later is not in the file. The text is built and written on
/// a worker thread (a million lines take a while); everything else, the
/// engine and the platform facilities included, runs on the UI thread.
///
/// One export at a time: a call while one runs is ignored (`running`). A
/// failing step (no documents directory, the file cannot be written, the
/// desktop cannot share) ends the export silently, with a console line; a file
/// written before a failing share stays. Destroying the object (the screen
/// closes) drops the steps still to come; a write already started finishes.
///
/// QML: `SalesCsvExport { platform: MyApp.platform }`.
class SalesCsvExport : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(quilvo::Platform* platform READ platform WRITE setPlatform NOTIFY platformChanged)
  Q_PROPERTY(bool running READ running NOTIFY runningChanged)

 public:
  static constexpr char kFileName[] = "ventas_export.csv";
  static constexpr char kShareText[] = "Exportacion de Ventas";
  static constexpr char kDoneMessage[] = "CSV exportado exitosamente";

  /// On the program's store root; the platform is set from QML.
  explicit SalesCsvExport(QObject* parent = nullptr);
  /// On `root` and `platform`, which must outlive the export.
  SalesCsvExport(brimlo::BrimloImpl& root, Platform* platform, QObject* parent = nullptr);
  ~SalesCsvExport() override;

  Platform* platform() const { return platform_; }
  void setPlatform(Platform* platform);
  bool running() const noexcept { return export_.running(); }

  Q_INVOKABLE void exportSalesToCSV();

  /// Writes `bytes` to `path`, replacing an older file only once the new one
  /// is complete. Gives an empty text on success, else what failed.
  static QString writeFile(const QString& path, const std::string& bytes);
  /// Writes the CSV text of `sales` to `path` the same way, a piece at a time.
  static QString writeSalesFile(const QString& path, const SaleSnapshot& sales);

 signals:
  void platformChanged();
  void runningChanged();
  /// A short result for the window's message bar; `kind` as MyApp.showMessage takes it.
  void messageRequested(const QString& text, const QString& kind);

 private:
  /// Opens `path` through a QSaveFile, lets `write` fill it and commits it.
  static QString save(const QString& path, const std::function<bool(QSaveFile& file)>& write);

  brimlo::BrimloImpl& root_;
  Platform* platform_ = nullptr;
  DocumentExport export_;
};

}  // namespace quilvo
