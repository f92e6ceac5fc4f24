/*
 * Answers platform requests from fields the test has filled in, without dialogs or system calls.
 * Answers are ready at once, except where a fake is told to hold them until the test releases
 * them. FakePlatform hands the fakes to a real Platform and keeps plain pointers for preparing
 * answers and reading the records.
 */
#include "platform/fake_platform.h"

#include <stdexcept>

namespace quilvo {

brimlo::Future<std::string> FakeDocumentsDirectory::path() {
  ++calls;
  // The current call is already counted: with answersBeforeFailure at 2, calls 1 and 2 answer and
  // call 3 fails. A failing call leaves holdNext set.
  if (failure && calls > answersBeforeFailure) return brimlo::Future<std::string>::failed(std::runtime_error(*failure));
  if (holdNext) {
    holdNext = false;
    held_ = std::make_shared<brimlo::Promise<std::string>>();
    return held_->future();
  }
  return brimlo::Future<std::string>::ready(dir);
}

void FakeDocumentsDirectory::releaseHeld() {
  if (!held_) return;
  // Moved out first, so holding() is already false while the promise resolves. The answer is dir
  // as it stands now, not as it was at the call.
  const auto held = std::move(held_);
  held->resolve(dir);
}

brimlo::Future<bool> FakeUrlLauncher::launchUrl(const QUrl& url) {
  launched.push_back(url);
  return brimlo::Future<bool>::ready(opens);
}

brimlo::Future<void> FakeShareService::shareFiles(const QStringList& filePaths, const QString& text) {
  // Recorded before the failure check, so failed shares are listed too.
  calls.push_back({filePaths, text});
  if (failure) return brimlo::Future<void>::failed(std::runtime_error(*failure));
  return brimlo::Future<void>::ready();
}

brimlo::Future<std::optional<QString>> FakeFileSelector::openFile(const std::vector<FileTypeGroup>& acceptedTypes) {
  requests.push_back(acceptedTypes);
  return brimlo::Future<std::optional<QString>>::ready(answer);
}

brimlo::Future<std::optional<QString>> FakeFilePicker::pickFile(const QStringList& allowedExtensions) {
  requests.push_back(allowedExtensions);
  return brimlo::Future<std::optional<QString>>::ready(answer);
}

brimlo::Future<std::optional<QString>> FakeImagePicker::pickImage() {
  ++calls;
  return brimlo::Future<std::optional<QString>>::ready(answer);
}

brimlo::Future<bool> FakePermissionService::requestStoragePermission() {
  ++calls;
  if (!answerLater) return brimlo::Future<bool>::ready(granted);
  pending_.emplace_back();
  return pending_.back().future();
}

void FakePermissionService::answer(bool isGranted) {
  // One answer settles all the waiting requests with the same value.
  for (auto& promise : pending_) promise.resolve(isGranted);
  pending_.clear();
}

FakePlatform::FakePlatform(std::string documentsDir) {
  auto picker = std::make_unique<FakeFilePicker>();
  auto selector = std::make_unique<FakeFileSelector>();
  auto images = std::make_unique<FakeImagePicker>();
  auto documents = std::make_unique<FakeDocumentsDirectory>(std::move(documentsDir));
  auto sharing = std::make_unique<FakeShareService>();
  auto launcher = std::make_unique<FakeUrlLauncher>();
  auto permission = std::make_unique<FakePermissionService>();
  // The pointers are taken before the moves below, which leave the local unique_ptrs empty.
  filePicker = picker.get();
  fileSelector = selector.get();
  imagePicker = images.get();
  documentsDirectory = documents.get();
  share = sharing.get();
  urlLauncher = launcher.get();
  permissions = permission.get();
  platform.setFilePicker(std::move(picker));
  platform.setFileSelector(std::move(selector));
  platform.setImagePicker(std::move(images));
  platform.setDocumentsDirectory(std::move(documents));
  platform.setShare(std::move(sharing));
  platform.setUrlLauncher(std::move(launcher));
  platform.setPermissions(std::move(permission));
}

}  // namespace quilvo
