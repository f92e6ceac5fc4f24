/*
 * Lists a directory's regular files, recognises database files by their ending and formats
 * listings for dialogs. directoryLines builds on listFiles and applies no ending filter; a caller
 * that wants database files alone tests the names with hasDatabaseEnding.
 */
#include "database_files.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "platform/utf8_path.h"

namespace quilvo {

bool hasDatabaseEnding(std::string_view baseName) {
  static constexpr std::array<std::string_view, 4> kEndings = {".brimlo", ".lock", ".brimlo_sync", ".meta"};
  for (std::string_view ending : kEndings) {
    // The size test keeps the subtraction from wrapping on names shorter than the ending.
    if (baseName.size() >= ending.size() && baseName.substr(baseName.size() - ending.size()) == ending) return true;
  }
  return false;
}

std::vector<DirectoryFile> listFiles(const std::string& dir) {
  std::vector<DirectoryFile> files;
  // Throws when the directory cannot be opened.
  for (const auto& entry : std::filesystem::directory_iterator(pathFromUtf8(dir))) {
    std::error_code error;
    if (!entry.is_regular_file(error)) continue;  // follows links; a broken link is no file
    files.push_back({utf8FromPath(entry.path().filename()), utf8FromPath(entry.path())});
  }
  return files;
}

QStringList directoryLines(const std::string& dir) {
  QStringList lines;
  for (const DirectoryFile& file : listFiles(dir)) {
    std::error_code error;
    const auto size = std::filesystem::file_size(pathFromUtf8(file.path), error);
    // A file gone since the listing still gets its line, with 0 bytes.
    lines << QStringLiteral("%1 (%2 bytes)").arg(QString::fromStdString(file.name)).arg(error ? 0 : size);
  }
  return lines;
}

QString bulletList(const QStringList& lines) {
  QStringList bulleted;
  for (const QString& line : lines) bulleted << QStringLiteral("  • ") + line;
  return bulleted.join('\n');
}

}  // namespace quilvo
