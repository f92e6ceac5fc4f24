#pragma once

// The Qt implementations of the platform facilities for the desktop.

#include <QStandardPaths>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <vector>

#include "app_config.h"
#include "platform/platform.h"

namespace quilvo {

/// The user's documents directory (QStandardPaths::DocumentsLocation), created
/// when missing. Fails with std::runtime_error when the system names none or
/// it cannot be created.
class QtDocumentsDirectory final : public DocumentsDirectory {
 public:
  brimlo::Future<std::string> path() override;
};

/// QDesktopServices::openUrl: "mailto:" links go to the desktop's mail program.
class QtUrlLauncher final : public UrlLauncher {
 public:
  brimlo::Future<bool> launchUrl(const QUrl& url) override;
};

/// A desktop has no share sheet: sharing a file means showing it to the user
/// in the file manager, with the file selected where the desktop offers that:
/// Windows Explorer's "/select", the freedesktop file-manager interface
/// (org.freedesktop.FileManager1.ShowItems over the session D-Bus) elsewhere.
/// When that is not available or fails, the folder of the first file is
/// opened instead. `text` has nowhere to go on a desktop. A desktop with
/// neither (a bare X display has no file manager and no launcher) has nothing
/// to show the file with: the share is done once that is known, since the
/// file is written and the user would otherwise never hear that the export
/// worked. Fails only when there is no file or a file does not exist.
class QtShareService final : public ShareService {
 public:
  /// Opens a folder in the file manager; gives false when it could not.
  using FolderOpener = std::function<bool(const QUrl& folder)>;
  /// `openFolder` defaults to QDesktopServices::openUrl. `explorer` is the
  /// Windows file manager's program, by default explorer.exe in the Windows
  /// folder: named by its full path, a program called explorer.exe in the
  /// current folder can never be started instead.
  explicit QtShareService(FolderOpener openFolder = {}, QString explorer = {});
  brimlo::Future<void> shareFiles(const QStringList& filePaths, const QString& text) override;

  /// How long the file manager may take to answer before the folder is opened instead.
  static constexpr int kFileManagerTimeoutMs = 5000;

 private:
  FolderOpener openFolder_;
  QString explorer_;
};

/// A QFileDialog (native where the desktop has one), opened without blocking
/// in the user's folder `startIn`. Its sidebar (where the dialog has one)
/// offers `startIn` and those of its sub-folders `shortcuts` that exist when
/// it opens. Needs a QApplication; registration fails without one.
class QtFileSelector final : public FileSelector {
 public:
  explicit QtFileSelector(QStandardPaths::StandardLocation startIn = QStandardPaths::DocumentsLocation,
                          QStringList shortcuts = {});
  brimlo::Future<std::optional<QString>> openFile(const std::vector<FileTypeGroup>& acceptedTypes) override;

 private:
  QStandardPaths::StandardLocation startIn_;
  QStringList shortcuts_;
};

/// One file of the given extensions through the file-open dialog, which
/// opens in the documents folder, where the backups are written, and offers
/// the folder of the automatic copies beside it.
class QtFilePicker final : public FilePicker {
 public:
  brimlo::Future<std::optional<QString>> pickFile(const QStringList& allowedExtensions) override;

 private:
  QtFileSelector selector_{QStandardPaths::DocumentsLocation, {QString::fromUtf8(config::kAutomaticBackupFolder)}};
};

/// The extensions the image picker admits, under the filter name "Images".
extern const QStringList kImageExtensions;

/// One picture through the file-open dialog with the filter "Images", which
/// opens in the pictures folder.
class QtImagePicker final : public ImagePicker {
 public:
  brimlo::Future<std::optional<QString>> pickImage() override;

 private:
  QtFileSelector selector_{QStandardPaths::PicturesLocation};
};

/// The registrations of the Qt facilities, in start-up order: file picker,
/// file selector, image picker, documents directory, share, url launcher.
std::vector<FacilityRegistration> qtFacilityRegistrations();

}  // namespace quilvo
