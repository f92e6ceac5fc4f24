// Shots of the settings screen: with and without a picture, busy, the
// reports of the backup and the restore, and the line of the automatic copy.

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <stdexcept>

#include "platform/qt_event_loop.h"
#include "screens/backup/automatic_backup.h"
#include "screens/settings_screen.h"
#include "screenshots.h"

namespace {

// Opens the screen through its route and hands back the C++ object behind its `state` property, so
// that a shot can start an operation without clicking. The settle comes first because
// currentScreen() is read right after it.
quilvo::SettingsScreenState* openSettings(quilvo::shots::ShotContext& shot) {
  shot.navigator().pushRoute("/settings");
  shot.settle();
  auto* state = shot.currentScreen()->property("state").value<quilvo::SettingsScreenState*>();
  if (!state) throw std::runtime_error("the settings screen has no state");
  return state;
}

// Call it after the operation was started: lastOperation() is read once, here, and the settle then
// lets the screen show the result.
void finish(quilvo::shots::ShotContext& shot, quilvo::SettingsScreenState* state) {
  quilvo::waitFor(state->lastOperation(), 60000);
  shot.settle();
}

/// The built-in drawer picture as a file the picker can hand over.
QString samplePicture(quilvo::shots::ShotContext& shot) {
  const QString path = QDir(shot.env().documentsDir()).filePath("fondo.png");
  // QFile::copy never overwrites, so a copy already there is reused instead of being taken for a
  // failure.
  if (!QFile::exists(path) && !QFile::copy(":/assets/drawer_background.png", path)) {
    throw std::runtime_error("cannot copy the sample picture");
  }
  return path;
}

}  // namespace

QUILVO_SHOT(settings_screen) {
  openSettings(shot);
  shot.save("settings_screen");
}

QUILVO_SHOT(settings_screen_with_picture) {
  // The answer has to be in place before _pickImage() asks the fake picker for it.
  shot.fakes().imagePicker->answer = samplePicture(shot);
  auto* state = openSettings(shot);
  quilvo::waitFor(state->_pickImage());
  shot.settle();
  shot.save("settings_screen_with_picture");
}

QUILVO_SHOT(settings_busy_buttons) {
  auto* state = openSettings(shot);
  // With the answer held back the backup stays pending, which keeps the screen busy while the
  // picture is taken.
  shot.fakes().permissions->answerLater = true;
  state->backupBrimloDatabase();
  shot.settle();
  shot.save("settings_busy_buttons");
  // Granting the permission after the save lets the backup run to its end within the shot.
  shot.fakes().permissions->answer(true);
  finish(shot, state);
}

QUILVO_SHOT(settings_backup_success) {
  auto* state = openSettings(shot);
  state->backupBrimloDatabase();
  finish(shot, state);
  shot.save("settings_backup_success");
}

QUILVO_SHOT(settings_restore_report) {
  auto* state = openSettings(shot);
  state->backupBrimloDatabase();
  finish(shot, state);
  // The documents directory is fresh for each shot, so the ZIP found is the one this backup wrote.
  const QStringList zips = QDir(shot.env().documentsDir()).entryList({"*.zip"});
  if (zips.isEmpty()) throw std::runtime_error("the backup wrote no ZIP file");
  // Closes the backup's report, so that the restore's is the one in the picture.
  QMetaObject::invokeMethod(shot.currentScreen()->property("reportDialog").value<QObject*>(), "close");
  shot.fakes().filePicker->answer = QDir(shot.env().documentsDir()).filePath(zips.first());
  state->restoreBrimloDatabase();
  finish(shot, state);
  shot.save("settings_restore_report");
}

QUILVO_SHOT(settings_restore_error) {
  const QString garbage = QDir(shot.env().documentsDir()).filePath("no_es_un.zip");
  QFile file(garbage);
  if (!file.open(QIODevice::WriteOnly) || file.write("esto no es un ZIP") < 0) throw std::runtime_error("write failed");
  // Closing flushes the text to disk before the restore reads the file.
  file.close();
  auto* state = openSettings(shot);
  shot.fakes().filePicker->answer = garbage;
  state->restoreBrimloDatabase();
  finish(shot, state);
  shot.save("settings_restore_error");
}

QUILVO_SHOT(settings_automatic_backup_line) {
  // A fixed clock, 15 March 2024 at 18:42:07, keeps the copy's time the same in every run.
  quilvo::AutomaticBackup backup(brimlo::Brimlo(), shot.fakes().platform,
                                 [] { return QDateTime(QDate(2024, 3, 15), QTime(18, 42, 7)); });
  if (quilvo::waitFor(backup.checkNow()) != quilvo::AutomaticBackup::Outcome::Written)
    throw std::runtime_error("the automatic copy was not written");
  auto* state = openSettings(shot);
  quilvo::waitFor(state->refreshAutomaticBackupLine());
  shot.scrollToEnd("settingsBody");
  shot.save("settings_automatic_backup_line");
}
