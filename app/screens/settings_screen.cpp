/*
 * Holds the settings screen's state (shop name, picture, busy flag, last automatic copy) and runs
 * its two long operations: backing the database files up into a ZIP and restoring them from one.
 * Both are coroutines that hand file work to background tasks and report through a QPointer,
 * because the screen may be destroyed during a wait. A restore stages the ZIP's files, closes the
 * boxes, copies the current data, commits and reopens the boxes. The busy flag admits one
 * operation at a time and is cleared as the coroutine ends. Edits of name and picture stay in the
 * screen until saved.
 */
#include "settings_screen.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPointer>

#include "brimlo/brimlo_impl.h"
#include "message_kind.h"
#include "models/settings.h"
#include "platform/background_task.h"
#include "platform/qt_event_loop.h"
#include "platform/stack_trace.h"
#include "screens/backup/automatic_backup.h"
#include "screens/backup/database_backup.h"
#include "screens/backup/database_files.h"
#include "screens/backup/database_files_turn.h"
#include "screens/backup/database_restore.h"
#include "shop_boxes.h"
#include "start_up.h"
#include "write_failure.h"

namespace quilvo {

namespace {

using Screen = QPointer<SettingsScreenState>;

// Milliseconds awaited between the permission grant and the building of the ZIP's path, so a name
// typed in that time still ends up in the file name.
constexpr int kBackupPauseMs = 100;

QString errorText(const std::exception_ptr& error) { return QString::fromStdString(describeError(error)); }

// The strings are copied into the task, but the file system is captured by reference and must
// outlive it.
brimlo::Future<BackupOutcome> backupInBackground(brimlo::FileSystem& fileSystem, std::string dir, std::string zipPath) {
  return runInBackground<BackupOutcome>([&fileSystem, dir, zipPath] { return writeBackup(fileSystem, dir, zipPath); });
}

// GCC 12 mishandles temporaries inside co_await expressions, so the
// coroutines below await plain calls on named values only.

/// The name field's text names the file when the path is built, after the
/// waits; `pressedName` only when the screen is gone by then.
brimlo::Future<void> runBackup(Screen screen, Platform& platform, brimlo::FileSystem& fileSystem, QString pressedName) {
  // Kept outside the try so that the report and the end of the busy state below are shared by the
  // normal, denied and failed paths.
  std::exception_ptr failure;
  bool granted = false;
  std::string dir;
  std::string zipPath;
  BackupOutcome outcome;
  try {
    granted = co_await platform.permissions().requestStoragePermission();
    if (!granted) {
      if (screen) screen->_showErrorSnackBar(QString::fromUtf8("Permiso de almacenamiento denegado"));
    } else {
      co_await delay(kBackupPauseMs);
      dir = co_await platform.documentsDirectory().path();
      const QString name = screen ? screen->businessName() : pressedName;
      zipPath = dir + "/" + backupFileName(name, QDateTime::currentDateTime()).toStdString();
      outcome = co_await backupInBackground(fileSystem, dir, zipPath);
      // An outcome without files is not an exception: the backup ran but found nothing to put into
      // the ZIP, which the user sees as an error message.
      if (screen && !outcome.files.empty()) {
        screen->_showSuccessDialog(QString::fromUtf8("Backup Creado Exitosamente"), backupReport(outcome));
      } else if (screen) {
        screen->_showErrorSnackBar(QString::fromUtf8("No se encontraron archivos de Brimlo para respaldar"));
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure && screen) screen->_showErrorSnackBar(QString::fromUtf8("Error creando backup: ") + errorText(failure));
  if (screen) screen->setBusy(false);
}

QStringList zipFiles() { return {QStringLiteral("zip")}; }

// What the background commit hands back to the UI coroutine for the final report.
struct CommittedRestore {
  int replacedFiles = 0;
  QStringList directoryLines;
};

brimlo::Future<StagedRestore> stageInBackground(brimlo::FileSystem& fileSystem, std::string zipPath, std::string dir) {
  return runInBackground<StagedRestore>(
      [&fileSystem, zipPath, dir] { return withStackTrace([&] { return stageRestore(fileSystem, zipPath, dir); }); });
}

/// Commits the staged files (undoing or finishing them when that fails) and
/// lists the directory for the report.
brimlo::Future<CommittedRestore> commitInBackground(brimlo::FileSystem& fileSystem, std::string dir) {
  return runInBackground<CommittedRestore>([&fileSystem, dir] {
    return withStackTrace([&] {
      CommittedRestore result;
      // Only the commit is guarded. A failure while listing the directory afterwards does not
      // start a recovery, since the files have been replaced by then.
      try {
        result.replacedFiles = commitRestore(fileSystem, dir);
      } catch (...) {
        // Runs before the rethrow, so runRestore never reopens boxes over a half-finished commit
        // that could still be repaired. If the recovery itself throws, its exception replaces the
        // one from the commit.
        recoverInterruptedRestore(fileSystem, dir);
        throw;
      }
      result.directoryLines = directoryLines(fileSystem, dir);
      return result;
    });
  });
}

/// Deletes the staged files of a restore that will not be committed.
brimlo::Future<RestoreRecovery> discardStagedInBackground(brimlo::FileSystem& fileSystem, std::string dir) {
  // The same call that repairs a failed commit; used before a commit has begun, it has only staged
  // files to clear away.
  return runInBackground<RestoreRecovery>([&fileSystem, dir] { return recoverInterruptedRestore(fileSystem, dir); });
}

/// The copy that lets a restore be undone; gives its failure, if any.
brimlo::Future<std::exception_ptr> copyBeforeRestore(brimlo::FileSystem& fileSystem, std::string dir,
                                                     QString businessName) {
  // Taken before the first wait, so the copy bears the time at which it was asked for, not the
  // time it was finished.
  const QDateTime now = QDateTime::currentDateTime();
  try {
    co_await writeAutomaticBackupInBackground(fileSystem, dir, businessName, now);
  } catch (...) {
    // Returned as a value instead of thrown, so that runRestore can treat a failed copy as a
    // cancelled restore with its own message, apart from the general error dialog.
    co_return std::current_exception();
  }
  co_return nullptr;
}

/// After a failed restore: whatever cannot be reopened stays closed, and the
/// failure that ended the restore is the one reported.
brimlo::Future<void> reopenQuietly(brimlo::BrimloImpl& root, Platform& platform) {
  try {
    co_await reopenBoxesAfterRestore(root, platform);
  } catch (...) {
  }
}

// Drives a whole restore. The screen may vanish at any wait, and the work still goes on to the end
// without reports; `root` and `platform` are plain references and must outlive the coroutine.
brimlo::Future<void> runRestore(Screen screen, brimlo::BrimloImpl& root, Platform& platform) {
  brimlo::FileSystem& fileSystem = root.fileSystem();
  const QStringList zipOnly = zipFiles();
  std::exception_ptr failure;
  // True from just before the close until a reopening has succeeded; it tells the failure path
  // below whether boxes must be brought back.
  bool boxesClosed = false;
  std::optional<QString> chosen;
  std::string dir;
  std::string zipPath;
  StagedRestore staged;
  CommittedRestore committed;
  QStringList boxLines;
  std::exception_ptr copyFailure;
  // Declared outside the try so that the turn, once taken, is still held while the failure path
  // reopens the boxes.
  std::optional<DatabaseFilesTurn> turn;
  try {
    chosen = co_await platform.filePicker().pickFile(zipOnly);
    if (!chosen) {
      // Cancelled: nothing to say.
    } else if (!QFileInfo(*chosen).isFile()) {
      // A path that names a directory ends here too, because isFile() accepts only files.
      if (screen) screen->_showErrorSnackBar(QString::fromUtf8("Archivo ZIP no encontrado"));
    } else {
      dir = co_await platform.documentsDirectory().path();
      zipPath = chosen->toStdString();
      // Staging happens while the boxes are still open, so a ZIP that is empty or holds nothing
      // valid is refused without disturbing the running shop.
      staged = co_await stageInBackground(fileSystem, zipPath, dir);
      if (staged.result == StagedRestore::Result::EmptyZip) {
        if (screen) screen->_showErrorSnackBar(QString::fromUtf8("El archivo ZIP está vacío"));
      } else if (staged.result == StagedRestore::Result::NothingValid) {
        if (screen)
          screen->_showErrorSnackBar(QString::fromUtf8("No se encontraron archivos válidos de Brimlo en el ZIP"));
      } else {
        // A daily copy still reading the files ends before any is replaced.
        turn = co_await DatabaseFilesTurn::take();
        // The data it replaces is copied first (with the boxes closed, so the
        // copy is exactly what they held), so that every restore can be undone.
        const bool hasData = !databaseIsEmpty(root);
        // Read before the close, like hasData, as both come from the open root. The name in the
        // screen's field is not used, as it may be an unsaved edit.
        const QString shopName = storedBusinessName(root);
        // Set ahead of the wait: if close() fails partway, some boxes may already be closed, and
        // the failure path must still try to reopen them.
        boxesClosed = true;
        co_await root.close();
        // With no data there is nothing to copy; copyFailure then stays null and the restore goes
        // on to the commit.
        if (hasData) copyFailure = co_await copyBeforeRestore(fileSystem, dir, shopName);
        if (copyFailure) {
          // The staged files go before the boxes reopen, so the shop continues on its old data
          // with no pending restore left in the directory.
          co_await discardStagedInBackground(fileSystem, dir);
          boxLines = co_await reopenBoxesAfterRestore(root, platform);
          boxesClosed = false;
          if (screen) {
            screen->_showErrorSnackBar(
                QString::fromUtf8("No se pudo guardar una copia de los datos actuales; la restauración se canceló: ") +
                writeFailureReason(copyFailure));
          }
        } else {
          committed = co_await commitInBackground(fileSystem, dir);
          boxLines = co_await reopenBoxesAfterRestore(root, platform);
          // Cleared only after the reopening: if that throws, the flag is still true and the
          // failure path makes a second, quiet attempt.
          boxesClosed = false;
          if (screen) {
            // The last argument, true, is resetNavigationOnOk: screens opened before the restore
            // were built on boxes that have since been closed.
            screen->_showSuccessDialog(
                QString::fromUtf8("Restauración Completa"),
                restoreReport(committed.replacedFiles, staged.extractedNames, boxLines, committed.directoryLines),
                true);
          }
        }
        // Without data no copy was attempted, so the line needs no refresh. The refresh is not
        // awaited and does not prolong the busy state.
        if (screen && hasData) reportUnhandledFailure(screen->refreshAutomaticBackupLine());
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // Handled after the try because C++ does not allow co_await inside a catch handler, and the
  // reopening has to be awaited.
  if (failure) {
    // Whatever failed, the shop gets its boxes back where it can.
    if (boxesClosed) co_await reopenQuietly(root, platform);
    if (screen) {
      screen->_showErrorDialog(QString::fromUtf8("Ocurrió un error durante la restauración:\n\n") + errorText(failure) +
                               QString::fromUtf8("\n\nStack trace:\n") + QString::fromStdString(stackTraceOf(failure)));
    }
  }
  if (screen) screen->setBusy(false);
}

}  // namespace

// Unreadable settings do not keep the screen from opening: the error is printed, and the default
// name and no picture are used, just as when no settings are stored.
SettingsScreenState::SettingsScreenState(QObject* parent) : QObject(parent) {
  std::shared_ptr<AppSettings> settings;
  try {
    settings = ShopBoxes().storedSettings();
  } catch (...) {
    printUnhandledError(std::current_exception());
  }
  businessName_ = settings ? QString::fromStdString(settings->businessName()) : QString::fromUtf8(kDefaultBusinessName);
  if (settings && settings->backgroundImagePath()) {
    picturePath_ = QString::fromStdString(*settings->backgroundImagePath());
  }
}

SettingsScreenState::~SettingsScreenState() = default;

void SettingsScreenState::setPlatform(Platform* platform) {
  if (platform == platform_) return;
  platform_ = platform;
  emit platformChanged();
  reportUnhandledFailure(refreshAutomaticBackupLine());
}

// After a wait only `self` and the locals may be touched, as the screen can be gone; hence the
// platform reference is taken up front. An unchanged line emits no signal.
brimlo::Future<void> SettingsScreenState::refreshAutomaticBackupLine() {
  if (!platform_) co_return;
  Screen self(this);
  Platform& platform = *platform_;
  std::string dir;
  QString line;
  try {
    dir = co_await platform.documentsDirectory().path();
    line = co_await lastAutomaticBackupLineInBackground(brimlo::Brimlo().fileSystem(), dir);
  } catch (...) {
    co_return;  // no documents directory: nothing to tell, and the backup says so
  }
  if (!self || line == self->automaticBackupLine_) co_return;
  self->automaticBackupLine_ = line;
  emit self->automaticBackupLineChanged();
}

void SettingsScreenState::reloadAutomaticBackupLine() { reportUnhandledFailure(refreshAutomaticBackupLine()); }

void SettingsScreenState::setBusinessName(const QString& name) {
  if (name == businessName_) return;
  businessName_ = name;
  emit businessNameChanged();
}

QUrl SettingsScreenState::pictureUrl() const {
  return picturePath_.isEmpty() ? QUrl() : QUrl::fromLocalFile(picturePath_);
}

void SettingsScreenState::setBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  emit busyChanged();
}

void SettingsScreenState::setDisplayed(bool displayed) {
  if (displayed == displayed_) return;
  displayed_ = displayed;
  emit displayedChanged();
}

// A cancelled pick keeps the present picture. The chosen path lives only in the screen until
// _saveSettings() stores it.
brimlo::Future<void> SettingsScreenState::_pickImage() {
  if (!platform_) co_return;
  Screen self(this);
  const std::optional<QString> chosen = co_await platform_->imagePicker().pickImage();
  if (!self || !chosen) co_return;
  self->picturePath_ = *chosen;
  emit self->picturePathChanged();
}

void SettingsScreenState::pickImage() { reportUnhandledFailure(_pickImage()); }

void SettingsScreenState::_saveSettings() {
  // No picture is stored as an absent path, not as an empty string, which matches the test the
  // constructor makes when reading it back.
  std::optional<std::string> path;
  if (!picturePath_.isEmpty()) path = picturePath_.toStdString();
  auto settings = std::make_shared<AppSettings>(std::move(path), businessName_.toStdString());
  const QString whatFailed = QStringLiteral("No se pudo guardar la configuración");
  try {
    // Not awaited: the box and the drawer change at once; a failing write is
    // rolled back by the box (the drawer follows) and reported on the
    // window's bar, which outlives this screen.
    reportWriteFailure(ShopBoxes().settings()->put(brimlo::BoxKey(kSettingsKey), brimlo::Value(std::move(settings))),
                       whatFailed);
  } catch (...) {
    // No settings box (closed by a restore that failed): nothing was stored.
    emit messageRequested(writeFailureText(whatFailed, std::current_exception()), messageKindName(MessageKind::Error));
    // Leaves without closeRequested, so the screen stays open and the edits are not lost.
    return;
  }
  emit messageRequested(QStringLiteral("Configuración guardada exitosamente"), messageKindName(MessageKind::Success));
  emit closeRequested();
}

void SettingsScreenState::backupBrimloDatabase() {
  if (busy_ || !platform_) return;
  // Set before the coroutine is called: one that finished without suspending would clear the flag
  // first, and setting it afterwards would leave the screen busy for good.
  setBusy(true);
  operation_ = runBackup(Screen(this), *platform_, brimlo::Brimlo().fileSystem(), businessName_);
}

void SettingsScreenState::restoreBrimloDatabase() {
  // Shares the busy flag with the backup, so neither can start while the other runs, and
  // operation_ is not replaced under a running coroutine.
  if (busy_ || !platform_) return;
  setBusy(true);
  operation_ = runRestore(Screen(this), brimlo::Brimlo(), *platform_);
}

// Like the two dialogs below, the message is dropped when reporting() is false; the operation that
// sent it carries on regardless.
void SettingsScreenState::_showErrorSnackBar(const QString& message) {
  if (reporting()) emit messageRequested(message, messageKindName(MessageKind::Error));
}

void SettingsScreenState::_showErrorDialog(const QString& message) {
  if (reporting()) emit errorDialogRequested(message);
}

void SettingsScreenState::_showSuccessDialog(const QString& title, const QString& message, bool resetNavigationOnOk) {
  if (reporting()) emit successDialogRequested(title, message, resetNavigationOnOk);
}

}  // namespace quilvo
