/*
 * Packs the database files of one directory into a ZIP and words the Spanish report about it.
 * writeBackup filters the listing by name ending and stores each file's bytes with its mode and
 * modification time. It then reopens the archive and checks it against the list it kept, so an
 * outcome is returned only once that check has passed; backupReport turns this outcome into dialog
 * text.
 */
#include "database_backup.h"

#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "database_files.h"
#include "platform/utf8_path.h"
#include "platform/zip_archive.h"

namespace quilvo {

namespace {

struct FileStatus {
  std::uint32_t mode = 0;
  std::tm modified{};
};

FileStatus statusOf(const std::string& path) {
#ifdef _WIN32
  struct _stat64 info {};
  // The path is UTF-8, which Windows' narrow call would not generally read as such.
  const bool found = ::_wstat64(pathFromUtf8(path).c_str(), &info) == 0;
#else
  struct stat info {};
  const bool found = ::stat(path.c_str(), &info) == 0;
#endif
  if (!found) throw std::runtime_error("Cannot read the status of " + path);
  FileStatus status;
  status.mode = std::uint32_t(info.st_mode);
  // A ZIP entry's basic time field has no zone and by convention holds local time.
  const std::time_t modified = info.st_mtime;
#ifdef _WIN32
  localtime_s(&status.modified, &modified);
#else
  localtime_r(&modified, &status.modified);
#endif
  return status;
}

}  // namespace

QString backupFileName(const QString& businessName, const QDateTime& localTime) {
  return businessName + QStringLiteral("_backup_") + localTime.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) +
         QStringLiteral(".zip");
}

BackupOutcome writeBackup(brimlo::FileSystem& fileSystem, const std::string& dir, const std::string& zipPath) {
  BackupOutcome outcome;
  outcome.zipPath = zipPath;
  ZipWriter zip(fileSystem, zipPath);
  for (const DirectoryFile& file : listFiles(dir)) {
    if (!hasDatabaseEnding(file.name)) continue;
    std::vector<std::uint8_t> content;
    FileStatus status;
    // Both reads come before addEntry, so a file that fails either leaves no entry behind. Errors
    // from the archive itself are not caught and end the backup.
    try {
      content = fileSystem.readAll(file.path);
      status = statusOf(file.path);
    } catch (const std::exception&) {
      continue;  // gone or unreadable: left out of the backup and its report
    }
    zip.addEntry(file.name, content, status.mode, status.modified);
    outcome.files.push_back({file.name, content.size()});
  }
  // Closed before it is read back, since a ZIP's directory sits at its end.
  zip.close();

  ZipReader check(fileSystem, zipPath);
  if (check.entries().size() != outcome.files.size()) {
    throw ZipError("The backup holds " + std::to_string(check.entries().size()) + " entries instead of " +
                   std::to_string(outcome.files.size()));
  }
  check.verifyAll();

  std::error_code error;
  // The size only feeds the report, so failing to get it gives 0 instead of an exception.
  const auto size = std::filesystem::file_size(pathFromUtf8(zipPath), error);
  outcome.zipSize = error ? 0 : size;
  return outcome;
}

QString backupReport(const BackupOutcome& outcome) {
  QStringList lines;
  for (const BackedUpFile& file : outcome.files) {
    lines << QStringLiteral("%1 (%2 bytes)").arg(QString::fromStdString(file.name)).arg(file.size);
  }
  // 1536 bytes read as "1.5 KB".
  return QStringLiteral("Backup guardado exitosamente:\n\n📁 Ubicación: ") + QString::fromStdString(outcome.zipPath) +
         QStringLiteral("\n📦 Tamaño del ZIP: ") + QString::number(double(outcome.zipSize) / 1024.0, 'f', 1) +
         QStringLiteral(" KB\n📄 Archivos incluidos (") + QString::number(outcome.files.size()) +
         QStringLiteral("):\n") + bulletList(lines) +
         QStringLiteral("\n\n💡 Puedes usar este archivo para restaurar tu base de datos.");
}

}  // namespace quilvo
