/*
 * Picks out and lists the files of a directory for backup and restore, and formats such lists as
 * text. The listing supplies names only; full paths are joined here through UTF-8 conversions, so
 * names outside the system's code page survive.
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
    // The size test comes first because the subtraction is unsigned and would wrap for a shorter
    // name. For "a.lock" it is 6 - 5 = 1, and the rest, ".lock", matches.
    if (baseName.size() >= ending.size() && baseName.substr(baseName.size() - ending.size()) == ending) return true;
  }
  return false;
}

std::vector<DirectoryFile> listFiles(brimlo::FileSystem& fileSystem, const std::string& dir) {
  std::vector<DirectoryFile> files;
  const std::filesystem::path folder = pathFromUtf8(dir);
  for (std::string& name : fileSystem.listFiles(dir)) {
    // Built before the name is moved from in the next statement.
    std::string path = utf8FromPath(folder / pathFromUtf8(name));
    files.push_back({std::move(name), std::move(path)});
  }
  return files;
}

QStringList directoryLines(brimlo::FileSystem& fileSystem, const std::string& dir) {
  QStringList lines;
  for (const DirectoryFile& file : listFiles(fileSystem, dir)) {
    std::uint64_t size = 0;
    try {
      size = fileSystem.status(file.path).size;
    } catch (const std::exception&) {
      // gone since the listing: shown as empty
    }
    lines << QStringLiteral("%1 (%2 bytes)").arg(QString::fromStdString(file.name)).arg(size);
  }
  return lines;
}

QString bulletList(const QStringList& lines) {
  QStringList bulleted;
  for (const QString& line : lines) bulleted << QStringLiteral("  • ") + line;
  return bulleted.join('\n');
}

}  // namespace quilvo
