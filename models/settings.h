#pragma once

#include <optional>
#include <string>

#include "brimlo/object/brimlo_object.h"

/// The business settings, stored in box "settings" under "userSettings" (at
/// most one). Immutable: the settings screen stores a new one in its place.
class AppSettings : public brimlo::BrimloObject {
 public:
  static constexpr const char* kTypeName = "AppSettings";

  /// `backgroundImagePath` absent means the built-in picture.
  AppSettings(std::optional<std::string> backgroundImagePath, std::string businessName)
      : backgroundImagePath_(std::move(backgroundImagePath)), businessName_(std::move(businessName)) {}

  /// Full path of the image chosen for the drawer's header, if any.
  const std::optional<std::string>& backgroundImagePath() const noexcept { return backgroundImagePath_; }
  const std::string& businessName() const noexcept { return businessName_; }

  std::string typeName() const override { return kTypeName; }

 private:
  std::optional<std::string> backgroundImagePath_;
  std::string businessName_;
};
