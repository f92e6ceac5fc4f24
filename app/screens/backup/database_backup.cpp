/*
 * Packs the database files of a directory into a ZIP file, proves the result by reading it back,
 * and words the report. The outcome grows with each entry added, so its file list is both what the
 * finished archive is checked against and what the report prints. Each file is held whole in
 * memory while it is added.
 */
#include "database_backup.h"

#include <ctime>

#include "database_files.h"
#include "platform/zip_archive.h"

namespace quilvo {

namespace {

// Uses the variants that fill a caller's struct, because the shared buffer of std::localtime could
// be overwritten by another thread.
std::tm localTime(std::int64_t secondsSinceEpoch) {
  const std::time_t time = std::time_t(secondsSinceEpoch);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &time);
#else
  localtime_r(&time, &local);
#endif
  return local;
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
  for (const DirectoryFile& file : listFiles(fileSystem, dir)) {
    if (!hasDatabaseEnding(file.name)) continue;
    std::vector<std::uint8_t> content;
    brimlo::FileStatus status;
    // Both reads come before addEntry, so a failure of either leaves no partial entry in the
    // archive.
    try {
      content = fileSystem.readAll(file.path);
      status = fileSystem.status(file.path);
    } catch (const std::exception&) {
      continue;  // gone or unreadable: left out of the backup and its report
    }
    zip.addEntry(file.name, content, status.mode, localTime(status.modifiedSeconds));
    outcome.files.push_back({file.name, content.size()});
  }
  // The reader below needs the central directory, which is written only here.
  zip.close();

  ZipReader check(fileSystem, zipPath);
  if (check.entries().size() != outcome.files.size()) {
    throw ZipError("The backup holds " + std::to_string(check.entries().size()) + " entries instead of " +
                   std::to_string(outcome.files.size()));
  }
  // A matching count says nothing about content. With no database files both counts are 0 and this
  // passes, so callers must look at outcome.files.
  check.verifyAll();

  try {
    outcome.zipSize = fileSystem.status(zipPath).size;
  } catch (const std::exception&) {
    outcome.zipSize = 0;  // written and read back: only its size is unknown
  }
  return outcome;
}

QString backupReport(const BackupOutcome& outcome) {
  QStringList lines;
  for (const BackedUpFile& file : outcome.files) {
    lines << QStringLiteral("%1 (%2 bytes)").arg(QString::fromStdString(file.name)).arg(file.size);
  }
  return QStringLiteral("Backup guardado exitosamente:\n\n📁 Ubicación: ") + QString::fromStdString(outcome.zipPath) +
         QStringLiteral("\n📦 Tamaño del ZIP: ") + QString::number(double(outcome.zipSize) / 1024.0, 'f', 1) +
         QStringLiteral(" KB\n📄 Archivos incluidos (") + QString::number(outcome.files.size()) +
         QStringLiteral("):\n") + bulletList(lines) +
         QStringLiteral("\n\n💡 Puedes usar este archivo para restaurar tu base de datos.");
}

}  // namespace quilvo
