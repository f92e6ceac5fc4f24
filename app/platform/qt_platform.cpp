/*
 * Answers requests for the documents folder, for opening links and for picking files with Qt's
 * desktop classes, wrapped in Futures. The folder and the links are settled before the call
 * returns; a dialog settles its Future later, when the user closes it. Picking a file and picking
 * an image both run through the selector's one dialog routine and differ in start folder,
 * shortcuts and filter.
 */
#include "platform/qt_platform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <stdexcept>

namespace quilvo {

// Without dots, since openFile puts "*." before each entry. Built during static initialisation, so
// static initialisers in other files must not read it.
const QStringList kImageExtensions = {"jpg", "jpeg", "png", "bmp", "webp", "gif", "tif", "tiff", "apng"};

brimlo::Future<std::string> QtDocumentsDirectory::path() {
  try {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty()) throw std::runtime_error("This system has no documents directory");
    // mkpath also succeeds when the folder already exists, so repeated calls are harmless.
    if (!QDir().mkpath(dir)) throw std::runtime_error("Cannot create the documents directory " + dir.toStdString());
    return brimlo::Future<std::string>::ready(QDir::cleanPath(dir).toStdString());
  } catch (...) {
    return brimlo::Future<std::string>::failed(std::current_exception());
  }
}

brimlo::Future<bool> QtUrlLauncher::launchUrl(const QUrl& url) {
  return brimlo::Future<bool>::ready(QDesktopServices::openUrl(url));
}

QtFileSelector::QtFileSelector(QStandardPaths::StandardLocation startIn, QStringList shortcuts)
    : startIn_(startIn), shortcuts_(std::move(shortcuts)) {
  // The cast gives null for a missing application object as well as for one without widgets. The
  // file and image pickers hold a selector, so constructing them throws here too.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    throw std::runtime_error("file dialogs need a QApplication");
  }
}

brimlo::Future<std::optional<QString>> QtFileSelector::openFile(const std::vector<FileTypeGroup>& acceptedTypes) {
  QStringList filters;
  for (const auto& group : acceptedTypes) {
    QStringList patterns;
    for (const QString& ext : group.extensions) patterns << "*." + ext;
    // A group "Images" with jpg and png becomes "Images (*.jpg *.png)", the form setNameFilters
    // parses.
    filters << QStringLiteral("%1 (%2)").arg(group.label, patterns.join(' '));
  }
  auto* dialog = new QFileDialog();
  // The dialog has no parent and nobody keeps its pointer: closing it is what frees it.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  const QDir start(QStandardPaths::writableLocation(startIn_));
  dialog->setDirectory(start.path());
  if (!shortcuts_.isEmpty()) {
    QList<QUrl> sidebar = dialog->sidebarUrls();
    sidebar << QUrl::fromLocalFile(start.absolutePath());
    for (const QString& folder : shortcuts_)
      if (start.exists(folder)) sidebar << QUrl::fromLocalFile(start.absoluteFilePath(folder));
    dialog->setSidebarUrls(sidebar);
  }
  if (!filters.isEmpty()) dialog->setNameFilters(filters);

  brimlo::Promise<std::optional<QString>> promise;
  // finished comes for acceptance and for cancelling alike, so the promise is settled either way;
  // cancelling gives an empty optional, not a failure.
  QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, promise](int result) mutable {
    const QStringList files = dialog->selectedFiles();
    if (result == QDialog::Accepted && !files.isEmpty())
      promise.resolve(std::optional<QString>(files.first()));
    else
      promise.resolve(std::optional<QString>());
  });
  // open() returns at once, so the Future reaches the caller while the dialog is still showing.
  dialog->open();
  return promise.future();
}

brimlo::Future<std::optional<QString>> QtFilePicker::pickFile(const QStringList& allowedExtensions) {
  // {"zip", "bak"} is shown as "ZIP, BAK (*.zip *.bak)".
  return selector_.openFile({FileTypeGroup{allowedExtensions.join(", ").toUpper(), allowedExtensions}});
}

brimlo::Future<std::optional<QString>> QtImagePicker::pickImage() {
  return selector_.openFile({FileTypeGroup{"Images", kImageExtensions}});
}

std::vector<FacilityRegistration> qtFacilityRegistrations() {
  // Permissions have no step here because Platform holds them from construction. Each facility is
  // built inside its lambda, so a throwing constructor fails that step only.
  return {
      {"file picker", [](Platform& p) { p.setFilePicker(std::make_unique<QtFilePicker>()); }},
      {"file selector", [](Platform& p) { p.setFileSelector(std::make_unique<QtFileSelector>()); }},
      {"image picker", [](Platform& p) { p.setImagePicker(std::make_unique<QtImagePicker>()); }},
      {"documents directory", [](Platform& p) { p.setDocumentsDirectory(std::make_unique<QtDocumentsDirectory>()); }},
      {"share", [](Platform& p) { p.setShare(std::make_unique<QtShareService>()); }},
      {"url launcher", [](Platform& p) { p.setUrlLauncher(std::make_unique<QtUrlLauncher>()); }},
  };
}

}  // namespace quilvo
