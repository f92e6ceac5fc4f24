#pragma once

// The database files in the documents directory, as the backup and the
// restore see them.

#include <QString>
#include <QStringList>
#include <string>
#include <string_view>
#include <vector>

namespace quilvo {

/// Whether a base name ends with ".brimlo", ".lock", ".brimlo_sync" or ".meta".
bool hasDatabaseEnding(std::string_view baseName);

/// The files directly in `dir` (links followed, sub-directories left out), in
/// the order the file system lists them: base name and full path.
struct DirectoryFile {
  std::string name;
  std::string path;
};
std::vector<DirectoryFile> listFiles(const std::string& dir);

/// "<base name> (<size> bytes)" for every file directly in `dir`, in listing
/// order.
QStringList directoryLines(const std::string& dir);

/// The report lines joined for a dialog: each led by "  • ", joined with "\n".
QString bulletList(const QStringList& lines);

}  // namespace quilvo
