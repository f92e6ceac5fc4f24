#pragma once

// The database files in the documents directory, as the backup and the
// restore see them.

#include <QString>
#include <QStringList>
#include <string>
#include <string_view>
#include <vector>

#include "brimlo/io/file_system.h"

namespace quilvo {

/// Whether a base name ends with ".brimlo", ".lock", ".brimlo_sync" or ".meta".
bool hasDatabaseEnding(std::string_view baseName);

/// The files directly in `dir` (links followed, sub-directories left out), in
/// the order `fileSystem` lists them: base name and full path. Throws the
/// file system's error when `dir` cannot be listed.
struct DirectoryFile {
  std::string name;
  std::string path;
};
std::vector<DirectoryFile> listFiles(brimlo::FileSystem& fileSystem, const std::string& dir);

/// "<base name> (<size> bytes)" for every file directly in `dir`, in listing
/// order; a file whose size cannot be read shows 0 bytes.
QStringList directoryLines(brimlo::FileSystem& fileSystem, const std::string& dir);

/// The report lines joined for a dialog: each led by "  • ", joined with "\n".
QString bulletList(const QStringList& lines);

}  // namespace quilvo
