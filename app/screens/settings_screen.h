#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QUrl>

#include "brimlo/util/async.h"
#include "platform/platform.h"

namespace quilvo {

/// The settings screen's state: the business name and picture being edited,
/// saving them, and the ZIP backup and restore of the database with the busy
/// flag that keeps either from starting twice.
///
/// The record under "userSettings" is read once, at construction, from the
/// process-wide store root's open box "settings". Backup and restore run
/// their file work off the UI thread and every engine call on it; they keep
/// running when the screen goes away (the restore always reopens the boxes)
/// but report only while this object lives and `displayed` is true. Reports
/// leave as signals; the view turns them into the window's message bar and
/// its dialogs.
class SettingsScreenState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(quilvo::Platform* platform READ platform WRITE setPlatform NOTIFY platformChanged)
  Q_PROPERTY(QString businessName READ businessName WRITE setBusinessName NOTIFY businessNameChanged)
  Q_PROPERTY(QString picturePath READ picturePath NOTIFY picturePathChanged)
  Q_PROPERTY(QUrl pictureUrl READ pictureUrl NOTIFY picturePathChanged)
  Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY picturePathChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(bool displayed READ displayed WRITE setDisplayed NOTIFY displayedChanged)
  Q_PROPERTY(QString automaticBackupLine READ automaticBackupLine NOTIFY automaticBackupLineChanged)

 public:
  explicit SettingsScreenState(QObject* parent = nullptr);
  ~SettingsScreenState() override;

  Platform* platform() const { return platform_; }
  void setPlatform(Platform* platform);
  const QString& businessName() const noexcept { return businessName_; }
  void setBusinessName(const QString& name);
  /// Empty when no picture is chosen.
  const QString& picturePath() const noexcept { return picturePath_; }
  QUrl pictureUrl() const;
  bool hasPicture() const noexcept { return !picturePath_.isEmpty(); }
  bool busy() const noexcept { return busy_; }
  void setBusy(bool busy);
  bool displayed() const noexcept { return displayed_; }
  void setDisplayed(bool displayed);
  /// The information box's line on the newest automatic copy (see
  /// lastAutomaticBackupLine); empty until the folder has been read, which
  /// happens off the UI thread once the platform is set, after every copy of
  /// the program's AutomaticBackup and after a restore.
  const QString& automaticBackupLine() const noexcept { return automaticBackupLine_; }
  /// Reads the folder again; the Future completes once the line is set.
  brimlo::Future<void> refreshAutomaticBackupLine();
  Q_INVOKABLE void reloadAutomaticBackupLine();

  /// Lets the user pick a picture; a cancelled choice changes nothing.
  brimlo::Future<void> _pickImage();
  Q_INVOKABLE void pickImage();
  /// Stores a new record (not awaited), confirms and asks to close the screen.
  /// A write that fails afterwards shows "No se pudo guardar la configuración:
  /// <reason>" on the window's red bar; the box rolls the record back. With
  /// no settings box open, reports that at once and stays.
  Q_INVOKABLE void _saveSettings();
  /// Start the backup or the restore unless one is running.
  Q_INVOKABLE void backupBrimloDatabase();
  Q_INVOKABLE void restoreBrimloDatabase();

  /// The running backup or restore (an invalid Future when none ran yet).
  brimlo::Future<void> lastOperation() const { return operation_; }

  /// The flows report through these (only while the screen is displayed).
  void _showErrorSnackBar(const QString& message);
  void _showErrorDialog(const QString& message);
  void _showSuccessDialog(const QString& title, const QString& message, bool resetNavigationOnOk = false);

 signals:
  void platformChanged();
  void businessNameChanged();
  void picturePathChanged();
  void busyChanged();
  void displayedChanged();
  void automaticBackupLineChanged();
  /// The window's message bar: kind "success" or "error".
  void messageRequested(const QString& text, const QString& kind);
  /// Saving is done: the view closes the screen.
  void closeRequested();
  void errorDialogRequested(const QString& message);
  /// "OK" runs the navigation reset when `resetNavigationOnOk`.
  void successDialogRequested(const QString& title, const QString& message, bool resetNavigationOnOk);

 private:
  bool reporting() const { return displayed_; }

  Platform* platform_ = nullptr;
  QString businessName_;
  QString picturePath_;
  bool busy_ = false;
  bool displayed_ = true;
  QString automaticBackupLine_;
  brimlo::Future<void> operation_;
};

}  // namespace quilvo
