#pragma once

// The Qt implementations of the platform facilities for the desktop.

#include <QStringList>
#include <vector>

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

/// A desktop has no share sheet: the folder of the first file is opened in the
/// file manager, where the user takes the file on. Fails when a file does not
/// exist or the desktop cannot open the folder.
class QtShareService final : public ShareService {
 public:
  brimlo::Future<void> shareFiles(const QStringList& filePaths, const QString& text) override;
};

/// A QFileDialog (native where the desktop has one), opened without blocking.
/// Needs a QApplication; registration fails without one.
class QtFileSelector final : public FileSelector {
 public:
  QtFileSelector();
  brimlo::Future<std::optional<QString>> openFile(const std::vector<FileTypeGroup>& acceptedTypes) override;
};

/// One file of the given extensions through the file-open dialog.
class QtFilePicker final : public FilePicker {
 public:
  brimlo::Future<std::optional<QString>> pickFile(const QStringList& allowedExtensions) override;

 private:
  QtFileSelector selector_;
};

/// The extensions the image picker admits, under the filter name "Images".
extern const QStringList kImageExtensions;

/// One picture through the file-open dialog with the filter "Images".
class QtImagePicker final : public ImagePicker {
 public:
  brimlo::Future<std::optional<QString>> pickImage() override;

 private:
  QtFileSelector selector_;
};

/// The registrations of the Qt facilities, in start-up order: file picker,
/// file selector, image picker, documents directory, share, url launcher.
std::vector<FacilityRegistration> qtFacilityRegistrations();

}  // namespace quilvo
