#pragma once

// Restoring the database from a ZIP file without ever leaving a mix of old
// and new box files or none at all.
//
// The documents directory is shared with other programs, so only the files
// of this program's boxes ("products", "settings", "sales": "<box>.brimlo"
// and "<box>.lock") are ever written or deleted. The restore runs in phases:
//
// 1. stageRestore (boxes still open, off the UI thread): reads and screens the
//    whole ZIP file and writes each box file it holds as
//    "<box>.brimlo.restore" beside the live one, flushed to disk; a box the
//    ZIP file does not hold gets an empty one. Nothing live is touched.
// 2. The boxes are closed (UI thread).
// 3. commitRestore: writes and flushes the marker "quilvo-restore.commit"
//    (the point of no return), moves every staged file over its box file
//    (an empty one deletes its box file instead: that box starts empty, as
//    without a file; the empty one goes once that deletion is flushed),
//    deletes stale lock files, flushes the directory, deletes the marker.
// 4. The boxes are reopened (UI thread), also after any failure.
//
// recoverInterruptedRestore, run at every start and after a failed commit,
// finishes a restore whose marker exists and otherwise deletes staged files,
// so a process killed at any moment leaves the old database or the new one.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "brimlo/brimlo_impl.h"
#include "brimlo/io/file_system.h"
#include "brimlo/util/async.h"
#include "platform/platform.h"

namespace quilvo {

/// The name a ZIP entry restores to: the stored name cut after its last "/",
/// then after its last "\".
std::string restoreEntryName(std::string_view storedName);

/// The largest box file a restore accepts (the engine holds a box in memory).
inline constexpr std::uint64_t kMaxRestoredFileBytes = std::uint64_t(2) << 30;

struct StagedRestore {
  enum class Result { Ready, EmptyZip, NothingValid };
  Result result = Result::Ready;
  /// Names extracted, in ZIP order (a name given twice is listed twice).
  QStringList extractedNames;
};

/// Phase 1. Throws for a file that is not a ZIP file, a damaged or oversized
/// entry, a failed write or too little disk space; staged files are removed
/// then. EmptyZip and NothingValid leave nothing behind.
StagedRestore stageRestore(brimlo::FileSystem& fileSystem, const std::string& zipPath, const std::string& dir);

/// Phase 3; the boxes must be closed. Gives the number of live files it
/// replaced or deleted. On a failure the caller runs
/// recoverInterruptedRestore.
int commitRestore(brimlo::FileSystem& fileSystem, const std::string& dir);

enum class RestoreRecovery { NothingToDo, RolledBack, Completed };

/// Finishes or undoes a restore interrupted in `dir` (see above). Run before
/// the boxes are opened.
RestoreRecovery recoverInterruptedRestore(brimlo::FileSystem& fileSystem, const std::string& dir);

/// Steps 12 to 14 of a restore, on the UI thread: roots `root` in the
/// documents directory again, registers the missing record codecs and
/// reopens "products", "settings" and "sales", with a fall-back to untyped
/// boxes. Gives the box status lines, which also tell of boxes that did not
/// open; fails only when the root cannot be set again.
brimlo::Future<QStringList> reopenBoxesAfterRestore(brimlo::BrimloImpl& root, Platform& platform);

/// The report of a finished restore.
QString restoreReport(int deletedFiles, const QStringList& extractedNames, const QStringList& boxLines,
                      const QStringList& directoryLines);

}  // namespace quilvo
