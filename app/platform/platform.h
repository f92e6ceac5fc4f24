#pragma once

// The native facilities the program uses, as small interfaces. Start-up
// registers a Qt implementation of each (qt_platform.h); tests hand in fakes
// (fake_platform.h). Screens get them from MyApp.platform, never from a global.
//
// Every operation is asynchronous in the engine's model (brimlo::Future,
// delivered through the current EventLoop). Failures are exceptions carried by
// the Future.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "brimlo/util/async.h"

namespace quilvo {

/// The user's documents directory, where the boxes, the CSV export and the
/// backups live. Fails when the platform has none.
class DocumentsDirectory {
 public:
  virtual ~DocumentsDirectory() = default;
  virtual brimlo::Future<std::string> path() = 0;
};

/// Hands a URL (web page, "mailto:" link) to the desktop. Gives true when the
/// desktop accepted it, false when it could not open it.
class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;
  virtual brimlo::Future<bool> launchUrl(const QUrl& url) = 0;
};

/// The desktop's sharing of files: presents `filePaths` with `text` to the
/// user and completes when done. Fails when the desktop cannot share.
class ShareService {
 public:
  virtual ~ShareService() = default;
  virtual brimlo::Future<void> shareFiles(const QStringList& filePaths, const QString& text) = 0;
};

/// A filter of a file dialog: a name ("Images") and the extensions it admits
/// (without dot: "png").
struct FileTypeGroup {
  QString label;
  QStringList extensions;
};

/// The native file-open dialog for one file. Gives the chosen file's full path,
/// or nothing when the user cancels.
class FileSelector {
 public:
  virtual ~FileSelector() = default;
  virtual brimlo::Future<std::optional<QString>> openFile(const std::vector<FileTypeGroup>& acceptedTypes) = 0;
};

/// Picks one file whose extension is one of `allowedExtensions` (e.g. {"zip"}).
/// Gives its full path, or nothing when the user cancels.
class FilePicker {
 public:
  virtual ~FilePicker() = default;
  virtual brimlo::Future<std::optional<QString>> pickFile(const QStringList& allowedExtensions) = 0;
};

/// Picks one picture from the user's pictures, without size or quality limits.
/// Gives its full path, or nothing when the user cancels.
class ImagePicker {
 public:
  virtual ~ImagePicker() = default;
  virtual brimlo::Future<std::optional<QString>> pickImage() = 0;
};

/// The permission to use the device's storage. A desktop has no such
/// permission: the desktop implementation always grants it.
class PermissionService {
 public:
  virtual ~PermissionService() = default;
  /// True only when the permission is granted.
  virtual brimlo::Future<bool> requestStoragePermission() = 0;
};

/// The registered facilities. Owned by main (or by a test) and shown to QML
/// as MyApp.platform so that QML can hand it to a C++ state object, e.g.
/// `SalesScreenState { platform: MyApp.platform }`. An accessor throws
/// std::runtime_error "<facility> is not available" when that facility's
/// registration failed.
class Platform : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The platform facilities are registered at start-up")

 public:
  explicit Platform(QObject* parent = nullptr);
  ~Platform() override;

  FilePicker& filePicker() const;
  FileSelector& fileSelector() const;
  ImagePicker& imagePicker() const;
  DocumentsDirectory& documentsDirectory() const;
  ShareService& share() const;
  UrlLauncher& urlLauncher() const;
  /// Present from construction (the desktop's, which grants); tests replace it.
  PermissionService& permissions() const;

  void setFilePicker(std::unique_ptr<FilePicker> facility);
  void setFileSelector(std::unique_ptr<FileSelector> facility);
  void setImagePicker(std::unique_ptr<ImagePicker> facility);
  void setDocumentsDirectory(std::unique_ptr<DocumentsDirectory> facility);
  void setShare(std::unique_ptr<ShareService> facility);
  void setUrlLauncher(std::unique_ptr<UrlLauncher> facility);
  void setPermissions(std::unique_ptr<PermissionService> facility);

 private:
  std::unique_ptr<FilePicker> filePicker_;
  std::unique_ptr<FileSelector> fileSelector_;
  std::unique_ptr<ImagePicker> imagePicker_;
  std::unique_ptr<DocumentsDirectory> documentsDirectory_;
  std::unique_ptr<ShareService> share_;
  std::unique_ptr<UrlLauncher> urlLauncher_;
  std::unique_ptr<PermissionService> permissions_;
};

/// One registration step: installs one facility into the Platform; may throw.
struct FacilityRegistration {
  std::string facility;  ///< "file picker", "documents directory", ...
  std::function<void(Platform&)> install;
};

/// Runs the registrations one after the other, each guarded by itself: a
/// failing one prints on `console` one line naming the facility and the error
/// and warning that the application may not work as expected; the others still
/// run. Gives the number of failed registrations.
int registerFacilities(Platform& platform, const std::vector<FacilityRegistration>& registrations,
                       std::ostream& console);

/// The console line of a failed registration.
std::string registrationFailureLine(const std::string& facility, const std::string& error);

}  // namespace quilvo
