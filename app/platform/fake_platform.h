#pragma once

// Test doubles of the platform facilities: they answer what the test prepared
// and record how they were called. `FakePlatform` bundles one of each.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace quilvo {

class FakeDocumentsDirectory final : public DocumentsDirectory {
 public:
  explicit FakeDocumentsDirectory(std::string dir) : dir(std::move(dir)) {}
  brimlo::Future<std::string> path() override;

  std::string dir;
  std::optional<std::string> failure;  ///< set: path() fails with this message
  int answersBeforeFailure = 0;        ///< calls that still answer before `failure` applies
  int calls = 0;
  /// Set: the next call answers only at releaseHeld(), as a slow lookup does.
  bool holdNext = false;
  /// Whether a held call waits for its answer.
  bool holding() const { return held_ != nullptr; }
  void releaseHeld();

 private:
  std::shared_ptr<brimlo::Promise<std::string>> held_;
};

class FakeUrlLauncher final : public UrlLauncher {
 public:
  brimlo::Future<bool> launchUrl(const QUrl& url) override;

  bool opens = true;  ///< the answer given
  std::vector<QUrl> launched;
};

class FakeShareService final : public ShareService {
 public:
  struct Call {
    QStringList files;
    QString text;
  };
  brimlo::Future<void> shareFiles(const QStringList& filePaths, const QString& text) override;

  std::optional<std::string> failure;  ///< set: shareFiles() fails with this message
  std::vector<Call> calls;
};

class FakeFileSelector final : public FileSelector {
 public:
  brimlo::Future<std::optional<QString>> openFile(const std::vector<FileTypeGroup>& acceptedTypes) override;

  std::optional<QString> answer;  ///< nothing: the user cancels
  std::vector<std::vector<FileTypeGroup>> requests;
};

class FakeFilePicker final : public FilePicker {
 public:
  brimlo::Future<std::optional<QString>> pickFile(const QStringList& allowedExtensions) override;

  std::optional<QString> answer;
  std::vector<QStringList> requests;
};

class FakeImagePicker final : public ImagePicker {
 public:
  brimlo::Future<std::optional<QString>> pickImage() override;

  std::optional<QString> answer;
  int calls = 0;
};

class FakePermissionService final : public PermissionService {
 public:
  brimlo::Future<bool> requestStoragePermission() override;

  bool granted = true;
  /// Set: requests wait for a call of answer() instead of answering at once.
  bool answerLater = false;
  void answer(bool granted);
  int calls = 0;

 private:
  std::vector<brimlo::Promise<bool>> pending_;
};

/// A Platform with every facility faked; the pointers stay valid for the
/// bundle's lifetime.
class FakePlatform {
 public:
  explicit FakePlatform(std::string documentsDir);

  Platform platform;
  FakeFilePicker* filePicker;
  FakeFileSelector* fileSelector;
  FakeImagePicker* imagePicker;
  FakeDocumentsDirectory* documentsDirectory;
  FakeShareService* share;
  FakeUrlLauncher* urlLauncher;
  FakePermissionService* permissions;
};

}  // namespace quilvo
