#pragma once

// Windows: moves the user's Documents known folder for the life of a
// ScopedDocumentsFolder, as a folder redirection or a cloud-sync client does
// (the "Personal" value under User Shell Folders), and puts the previous
// value back afterwards.
//
//   ScopedDocumentsFolder moved(QStringLiteral("%USERPROFILE%\\OneDrive\\Documentos"));
//   QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);  // there now

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>

#include <QString>
#include <optional>
#include <stdexcept>
#include <vector>

namespace quilvo::testing {

class ScopedDocumentsFolder {
 public:
  /// `path` as the registry holds it: environment variables are expanded
  /// by Windows when the folder is looked up.
  explicit ScopedDocumentsFolder(const QString& path) {
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_,
                        nullptr) != ERROR_SUCCESS)
      throw std::runtime_error("cannot open User Shell Folders");
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key_, kValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
      std::vector<BYTE> data(size);
      RegQueryValueExW(key_, kValue, nullptr, &type, data.data(), &size);
      previous_ = Previous{type, std::move(data)};
    }
    const std::wstring value = path.toStdWString();
    if (RegSetValueExW(key_, kValue, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       DWORD((value.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS)
      throw std::runtime_error("cannot move the Documents folder");
  }

  ~ScopedDocumentsFolder() {
    if (previous_)
      RegSetValueExW(key_, kValue, 0, previous_->type, previous_->data.data(), DWORD(previous_->data.size()));
    else
      RegDeleteValueW(key_, kValue);
    RegCloseKey(key_);
  }

  ScopedDocumentsFolder(const ScopedDocumentsFolder&) = delete;
  ScopedDocumentsFolder& operator=(const ScopedDocumentsFolder&) = delete;

 private:
  static constexpr const wchar_t* kKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  static constexpr const wchar_t* kValue = L"Personal";
  struct Previous {
    DWORD type;
    std::vector<BYTE> data;
  };
  HKEY key_ = nullptr;
  std::optional<Previous> previous_;
};

}  // namespace quilvo::testing
#endif
