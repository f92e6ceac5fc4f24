/*
 * Holds the facilities behind owning pointers and turns an absent one into an exception at the
 * time of use. Start-up passes a list of registrations to registerFacilities(), whose entries
 * install their facility through the setters. A registration that fails is reported and leaves the
 * others unaffected, so the program can run with part of its facilities.
 */
#include "platform/platform.h"

#include <stdexcept>

#include "platform/qt_event_loop.h"

namespace quilvo {

namespace {

// Gives the facility or throws, for example "share is not available". The reference holds until
// that facility is replaced or the Platform is destroyed.
template <class F>
F& require(const std::unique_ptr<F>& facility, const char* name) {
  if (!facility) throw std::runtime_error(std::string(name) + " is not available");
  return *facility;
}

// Grants at once without asking the user.
class DesktopPermissionService final : public PermissionService {
 public:
  brimlo::Future<bool> requestStoragePermission() override { return brimlo::Future<bool>::ready(true); }
};

}  // namespace

// Permissions are present from the start; the other facilities throw on access until their setter
// has run.
Platform::Platform(QObject* parent) : QObject(parent), permissions_(std::make_unique<DesktopPermissionService>()) {}
Platform::~Platform() = default;

FilePicker& Platform::filePicker() const { return require(filePicker_, "file picker"); }
FileSelector& Platform::fileSelector() const { return require(fileSelector_, "file selector"); }
ImagePicker& Platform::imagePicker() const { return require(imagePicker_, "image picker"); }
DocumentsDirectory& Platform::documentsDirectory() const { return require(documentsDirectory_, "documents directory"); }
ShareService& Platform::share() const { return require(share_, "share"); }
UrlLauncher& Platform::urlLauncher() const { return require(urlLauncher_, "url launcher"); }
PermissionService& Platform::permissions() const { return require(permissions_, "permissions"); }

// As in the setters below, the Platform takes ownership and destroys the facility held before; a
// null pointer makes it unavailable again.
void Platform::setFilePicker(std::unique_ptr<FilePicker> facility) { filePicker_ = std::move(facility); }
void Platform::setFileSelector(std::unique_ptr<FileSelector> facility) { fileSelector_ = std::move(facility); }
void Platform::setImagePicker(std::unique_ptr<ImagePicker> facility) { imagePicker_ = std::move(facility); }
void Platform::setDocumentsDirectory(std::unique_ptr<DocumentsDirectory> facility) {
  documentsDirectory_ = std::move(facility);
}
void Platform::setShare(std::unique_ptr<ShareService> facility) { share_ = std::move(facility); }
void Platform::setUrlLauncher(std::unique_ptr<UrlLauncher> facility) { urlLauncher_ = std::move(facility); }
void Platform::setPermissions(std::unique_ptr<PermissionService> facility) { permissions_ = std::move(facility); }

std::string registrationFailureLine(const std::string& facility, const std::string& error) {
  return "Platform facility '" + facility + "' could not be registered: " + error +
         ". The application may not work as expected.";
}

int registerFacilities(Platform& platform, const std::vector<FacilityRegistration>& registrations,
                       std::ostream& console) {
  int failures = 0;
  for (const auto& registration : registrations) {
    try {
      // Each entry has its own try block: if the second of three throws, the third is still
      // installed and the result is 1.
      registration.install(platform);
    } catch (...) {
      ++failures;
      // std::endl flushes, so the line is out even if a later step ends the program.
      console << registrationFailureLine(registration.facility, describeError(std::current_exception())) << std::endl;
    }
  }
  return failures;
}

}  // namespace quilvo
