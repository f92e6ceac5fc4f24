#pragma once

// Windows: moves one of the user's known folders (Documents, Pictures) for
// the life of a ScopedShellFolder, as a folder redirection or a cloud-sync
// client does (its value under User Shell Folders), and puts the previous
// value back afterwards.
//
//   ScopedShellFolder moved(kDocumentsFolder, QStringLiteral("%USERPROFILE%\\OneDrive\\Documentos"));
//   QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);  // there now

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>

#include <QString>
#include <optional>
#include <stdexcept>
#include <vector>

namespace quilvo::testing {

inline constexpr const wchar_t* kDocumentsFolder = L"Personal";
inline constexpr const wchar_t* kPicturesFolder = L"My Pictures";

class ScopedShellFolder {
 public:
  /// `path` as the registry holds it: environment variables are expanded
  /// by Windows when the folder is looked up.
  ScopedShellFolder(const wchar_t* folder, const QString& path) : folder_(folder) {
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_,
                        nullptr) != ERROR_SUCCESS)
      throw std::runtime_error("cannot open User Shell Folders");
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key_, folder_, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
      std::vector<BYTE> data(size);
      RegQueryValueExW(key_, folder_, nullptr, &type, data.data(), &size);
      previous_ = Previous{type, std::move(data)};
    }
    const std::wstring value = path.toStdWString();
    if (RegSetValueExW(key_, folder_, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       DWORD((value.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS)
      throw std::runtime_error("cannot move a known folder");
  }

  ~ScopedShellFolder() {
    if (previous_)
      RegSetValueExW(key_, folder_, 0, previous_->type, previous_->data.data(), DWORD(previous_->data.size()));
    else
      RegDeleteValueW(key_, folder_);
    RegCloseKey(key_);
  }

  ScopedShellFolder(const ScopedShellFolder&) = delete;
  ScopedShellFolder& operator=(const ScopedShellFolder&) = delete;

 private:
  static constexpr const wchar_t* kKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  struct Previous {
    DWORD type;
    std::vector<BYTE> data;
  };
  const wchar_t* folder_;
  HKEY key_ = nullptr;
  std::optional<Previous> previous_;
};

}  // namespace quilvo::testing
#endif
