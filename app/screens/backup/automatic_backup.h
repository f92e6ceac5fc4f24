#pragma once

// The automatic copies of the database: one a day after start-up and one
// before every restore, written exactly as the settings screen's ZIP backup
// (same bytes, same "<name>_backup_<yyyy-MM-dd_HH-mm-ss>.zip" name, same
// read-back) into the folder "Copias automáticas" inside the documents
// directory, of which the newest kAutomaticBackupsKept are kept.
//
// Whether today's copy exists is read from the names of the files in that
// folder (their time stamp is local wall-clock time), so it survives
// restarts and changes no stored record.

#include <QDate>
#include <QObject>
#include <QString>
#include <QTime>
#include <QTimer>
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app_config.h"
#include "brimlo/brimlo_impl.h"
#include "brimlo/io/file_system.h"
#include "brimlo/util/async.h"
#include "database_backup.h"
#include "platform/platform.h"

namespace quilvo {

/// How many automatic copies the folder keeps.
inline constexpr std::size_t kAutomaticBackupsKept = 10;

/// "<documentsDir>/Copias automáticas".
std::string automaticBackupFolder(const std::string& documentsDir);

/// The local date and time a backup file's name carries.
struct BackupStamp {
  QDate day;
  QTime time;
  bool operator<(const BackupStamp& other) const { return day != other.day ? day < other.day : time < other.time; }
};

/// The stamp of "<anything>_backup_<yyyy-MM-dd_HH-mm-ss>.zip", or nothing for
/// a name of any other form (or an impossible date or time).
std::optional<BackupStamp> backupFileStamp(const QString& fileName);

struct AutomaticBackupFile {
  std::string path;
  BackupStamp stamp;
};

/// The backup files directly in `folder` as `fileSystem` lists them, newest
/// first (equal stamps by name). Files of other names are not listed. A
/// missing folder has none.
std::vector<AutomaticBackupFile> listAutomaticBackups(brimlo::FileSystem& fileSystem, const std::string& folder);

/// True when none of `backups` carries the local day `today`. A copy stamped
/// later than today (a clock that was set wrong) does not count for today.
bool automaticBackupDue(const std::vector<AutomaticBackupFile>& backups, const QDate& today);

/// "Última copia automática: <d/M/yyyy H:mm>" for the newest of `backups`, or
/// "Todavía no hay copias automáticas".
QString lastAutomaticBackupLine(const std::vector<AutomaticBackupFile>& backups);

/// Writes a copy of the database files of `documentsDir` into its automatic
/// folder (created when missing) under backupFileName(businessName, now),
/// with writeBackup's read-back. The copy is written as "<name>.part" and
/// given its name only once it has passed the read-back and been flushed to
/// disk; only then are the older backup files beyond the newest
/// kAutomaticBackupsKept deleted (the new copy always stays; a file that
/// cannot be deleted stays too). A copy that fails, or that found no
/// database file, is deleted itself and the failure thrown; nothing else is
/// deleted then. Off the UI thread.
BackupOutcome writeAutomaticBackup(brimlo::FileSystem& fileSystem, const std::string& documentsDir,
                                   const QString& businessName, const QDateTime& now);

/// The business name that names the automatic copies: the stored record's,
/// or the name field's default when there is none. UI thread.
QString storedBusinessName(brimlo::BrimloImpl& root);

/// True when the boxes "settings", "products" and "sales" are open and all
/// three hold no entry: then there is nothing to copy. UI thread.
bool databaseIsEmpty(brimlo::BrimloImpl& root);

/// writeAutomaticBackup on a worker thread; the Future completes on the UI
/// thread with the outcome or the failure. `fileSystem` must outlive it.
brimlo::Future<BackupOutcome> writeAutomaticBackupInBackground(brimlo::FileSystem& fileSystem, std::string documentsDir,
                                                               QString businessName, QDateTime now);

/// The line of lastAutomaticBackupLine for the automatic folder of
/// `documentsDir`, read on a worker thread. `fileSystem` must outlive it.
brimlo::Future<QString> lastAutomaticBackupLineInBackground(brimlo::FileSystem& fileSystem, std::string documentsDir);

/// The daily copy. start() (called once the first frame with cards has
/// shown; later calls do nothing) checks at once and then every hour, so a
/// program that stays open over midnight copies on the new day too. A check
/// makes a copy when the folder has none of the current local day and the
/// boxes hold something; each local day is tried at most once per process,
/// so a failure is reported once (signal `failed`) and tried again the next
/// day. Nothing of it blocks the UI thread. `root` and `platform` must
/// outlive this object.
class AutomaticBackup : public QObject {
  Q_OBJECT

 public:
  using Clock = std::function<QDateTime()>;
  /// What a check did. AlreadyMadeToday: the folder holds a copy of today,
  /// or this object already made or tried one today. Running: a check was
  /// still running, this one did nothing.
  enum class Outcome { Written, AlreadyMadeToday, NothingToCopy, Failed, Running };

  /// `clock` gives the local time (QDateTime::currentDateTime by default).
  AutomaticBackup(brimlo::BrimloImpl& root, Platform& platform, Clock clock = {}, QObject* parent = nullptr);
  ~AutomaticBackup() override;

  void start();
  /// One check as described above. Never fails: a failure is the outcome
  /// Failed and the signal `failed`.
  brimlo::Future<Outcome> checkNow();

  /// How often a running program looks again whether a new day began.
  static constexpr int kCheckIntervalMs = 60 * 60 * 1000;

 signals:
  /// A copy passed its read-back and the folder was pruned.
  void written(const QString& zipPath);
  /// "No se pudo crear la copia automática: <reason>".
  void failed(const QString& message);

 private:
  brimlo::BrimloImpl& root_;
  Platform& platform_;
  Clock clock_;
  QTimer timer_;
  bool started_ = false;
  bool running_ = false;
  QDate lastTried_;
};

}  // namespace quilvo
