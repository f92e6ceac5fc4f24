#pragma once

// The ZIP backup of the database files: the file name, the file work (run off
// the UI thread) and the report text.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "brimlo/io/file_system.h"

namespace quilvo {

/// "<business name>_backup_<yyyy-MM-dd_HH-mm-ss>.zip", the name taken as
/// typed (empty allowed, nothing replaced), the time as given (local).
QString backupFileName(const QString& businessName, const QDateTime& localTime);

struct BackedUpFile {
  std::string name;
  std::uint64_t size = 0;
};

struct BackupOutcome {
  std::string zipPath;
  std::vector<BackedUpFile> files;  ///< in the order they were added
  std::uint64_t zipSize = 0;
};

/// Creates the ZIP file at `zipPath` (replacing one there) before any
/// database file is read, adds every file directly in `dir` whose base name
/// has a database ending, in listing order, finishes the ZIP file and then
/// reads every entry back, checking its CRC-32. A file that cannot be read
/// is left out. Throws when the ZIP file cannot be written or does not read
/// back; what was written stays on disk. Safe to run off the UI thread as
/// long as `fileSystem` is.
BackupOutcome writeBackup(brimlo::FileSystem& fileSystem, const std::string& dir, const std::string& zipPath);

/// The success dialog's text.
QString backupReport(const BackupOutcome& outcome);

}  // namespace quilvo
