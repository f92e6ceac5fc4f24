#include "automatic_backup.h"

#include <QPointer>
#include <QRegularExpression>
#include <algorithm>
#include <optional>

#include "brimlo/util/errors.h"
#include "database_files.h"
#include "database_files_turn.h"
#include "models/settings.h"
#include "platform/background_task.h"
#include "platform/qt_event_loop.h"
#include "screens/write_failure.h"
#include "shop_boxes.h"
#include "start_up.h"

namespace quilvo {

namespace {

std::vector<AutomaticBackupFile> newestFirst(std::vector<AutomaticBackupFile> files) {
  std::sort(files.begin(), files.end(), [](const AutomaticBackupFile& a, const AutomaticBackupFile& b) {
    if (a.stamp < b.stamp || b.stamp < a.stamp) return b.stamp < a.stamp;
    return a.path > b.path;
  });
  return files;
}

/// Deletes the backup files of `folder` beyond the newest
/// kAutomaticBackupsKept, counting `keepName` (the copy just made) among them
/// whatever its stamp, so that a clock set wrong never costs the new copy.
void prune(brimlo::FileSystem& fileSystem, const std::string& folder, const std::string& keepName) {
  std::size_t kept = 1;  // `keepName` itself
  for (const AutomaticBackupFile& file : listAutomaticBackups(fileSystem, folder)) {
    // By name: the listing's paths carry the platform's separator.
    if (file.path.substr(file.path.find_last_of("/\\") + 1) == keepName) continue;
    if (kept < kAutomaticBackupsKept) {
      ++kept;
      continue;
    }
    try {
      fileSystem.remove(file.path);
    } catch (const std::exception&) {
      // Left for the next copy to try again; the new copy is safe either way.
    }
  }
}

/// The ending of a copy being written.
constexpr char kUnfinishedEnding[] = ".part";

void syncToDisk(brimlo::FileSystem& fileSystem, const std::string& path) {
  const std::unique_ptr<brimlo::File> file = fileSystem.open(path, brimlo::OpenMode::Append);
  file->sync();
  file->close();
}

void removeQuietly(brimlo::FileSystem& fileSystem, const std::string& path) {
  try {
    if (fileSystem.exists(path)) fileSystem.remove(path);
  } catch (const std::exception&) {
  }
}

}  // namespace

std::string automaticBackupFolder(const std::string& documentsDir) {
  return documentsDir + "/" + config::kAutomaticBackupFolder;
}

std::optional<BackupStamp> backupFileStamp(const QString& fileName) {
  static const QRegularExpression pattern(
      QStringLiteral("_backup_(\\d{4}-\\d{2}-\\d{2})_(\\d{2}-\\d{2}-\\d{2})\\.zip\\z"));
  const QRegularExpressionMatch match = pattern.match(fileName);
  if (!match.hasMatch()) return std::nullopt;
  BackupStamp stamp{QDate::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd")),
                    QTime::fromString(match.captured(2), QStringLiteral("HH-mm-ss"))};
  if (!stamp.day.isValid() || !stamp.time.isValid()) return std::nullopt;
  return stamp;
}

std::vector<AutomaticBackupFile> listAutomaticBackups(brimlo::FileSystem& fileSystem, const std::string& folder) {
  if (!fileSystem.isDirectory(folder)) return {};
  std::vector<AutomaticBackupFile> backups;
  for (const DirectoryFile& file : listFiles(fileSystem, folder)) {
    if (auto stamp = backupFileStamp(QString::fromStdString(file.name))) backups.push_back({file.path, *stamp});
  }
  return newestFirst(std::move(backups));
}

bool automaticBackupDue(const std::vector<AutomaticBackupFile>& backups, const QDate& today) {
  return std::none_of(backups.begin(), backups.end(),
                      [&](const AutomaticBackupFile& file) { return file.stamp.day == today; });
}

QString lastAutomaticBackupLine(const std::vector<AutomaticBackupFile>& backups) {
  if (backups.empty()) return QStringLiteral("Todavía no hay copias automáticas");
  const BackupStamp& newest = backups.front().stamp;
  return QStringLiteral("Última copia automática: ") + newest.day.toString(QStringLiteral("d/M/yyyy")) + ' ' +
         newest.time.toString(QStringLiteral("H:mm"));
}

BackupOutcome writeAutomaticBackup(brimlo::FileSystem& fileSystem, const std::string& documentsDir,
                                   const QString& businessName, const QDateTime& now) {
  const std::string folder = automaticBackupFolder(documentsDir);
  fileSystem.createDirectories(folder);
  const std::string zipName = backupFileName(businessName, now).toStdString();
  const std::string zipPath = folder + "/" + zipName;
  // Written under another name and moved into place once it has read back
  // and reached the disk, so that a copy cut short (a failure, a crash, a
  // power cut) never passes for today's or pushes a good one out.
  const std::string unfinished = zipPath + kUnfinishedEnding;
  BackupOutcome outcome;
  try {
    outcome = writeBackup(fileSystem, documentsDir, unfinished);
    if (outcome.files.empty()) throw std::runtime_error("no se encontró ningún archivo de la base de datos");
    syncToDisk(fileSystem, unfinished);
    fileSystem.renameOver(unfinished, zipPath);
    fileSystem.syncDirectory(folder);
  } catch (...) {
    removeQuietly(fileSystem, unfinished);
    throw;
  }
  outcome.zipPath = zipPath;
  prune(fileSystem, folder, zipName);
  return outcome;
}

QString storedBusinessName(brimlo::BrimloImpl& root) {
  try {
    if (auto settings = ShopBoxes(root).storedSettings()) return QString::fromStdString(settings->businessName());
  } catch (const std::exception&) {
    // No usable settings box: the copy is named as a first start names it.
  }
  return QString::fromUtf8(kDefaultBusinessName);
}

bool databaseIsEmpty(brimlo::BrimloImpl& root) {
  for (const char* name : {kSettingsBox, kProductsBox, kSalesBox}) {
    const auto box = root.isBoxOpen(name) ? root.getBoxWithoutCheckInternal(name) : nullptr;
    if (!box || !box->isOpen() || box->length() != 0) return false;
  }
  return true;
}

brimlo::Future<BackupOutcome> writeAutomaticBackupInBackground(brimlo::FileSystem& fileSystem, std::string documentsDir,
                                                               QString businessName, QDateTime now) {
  return runInBackground<BackupOutcome>([&fileSystem, documentsDir, businessName, now] {
    return writeAutomaticBackup(fileSystem, documentsDir, businessName, now);
  });
}

brimlo::Future<QString> lastAutomaticBackupLineInBackground(brimlo::FileSystem& fileSystem, std::string documentsDir) {
  return runInBackground<QString>([&fileSystem, documentsDir] {
    return lastAutomaticBackupLine(listAutomaticBackups(fileSystem, automaticBackupFolder(documentsDir)));
  });
}

namespace {

using Self = QPointer<AutomaticBackup>;

brimlo::Future<std::vector<AutomaticBackupFile>> listInBackground(brimlo::FileSystem& fileSystem, std::string folder) {
  return runInBackground<std::vector<AutomaticBackupFile>>(
      [&fileSystem, folder] { return listAutomaticBackups(fileSystem, folder); });
}

// GCC 12 mishandles temporaries inside co_await expressions: plain calls on
// named values only.
brimlo::Future<AutomaticBackup::Outcome> runCheck(Self self, brimlo::BrimloImpl& root, Platform& platform,
                                                  QDateTime now) {
  using Outcome = AutomaticBackup::Outcome;
  std::exception_ptr failure;
  Outcome outcome = Outcome::Failed;
  std::string dir;
  std::vector<AutomaticBackupFile> existing;
  BackupOutcome written;
  // Held to the end, so that a restore asked for meanwhile waits for the copy.
  std::optional<DatabaseFilesTurn> turn;
  try {
    turn = co_await DatabaseFilesTurn::take();
    dir = co_await platform.documentsDirectory().path();
    const std::string folder = automaticBackupFolder(dir);
    brimlo::FileSystem& fileSystem = root.fileSystem();
    existing = co_await listInBackground(fileSystem, folder);
    if (!automaticBackupDue(existing, now.date())) {
      outcome = Outcome::AlreadyMadeToday;
    } else if (databaseIsEmpty(root)) {
      outcome = Outcome::NothingToCopy;
    } else {
      const QString name = storedBusinessName(root);
      written = co_await writeAutomaticBackupInBackground(fileSystem, dir, name, now);
      outcome = Outcome::Written;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (self && outcome == Outcome::Written) emit self->written(QString::fromStdString(written.zipPath));
  if (self && failure) {
    emit self->failed(QStringLiteral("No se pudo crear la copia automática: ") + writeFailureReason(failure));
  }
  co_return outcome;
}

}  // namespace

AutomaticBackup::AutomaticBackup(brimlo::BrimloImpl& root, Platform& platform, Clock clock, QObject* parent)
    : QObject(parent), root_(root), platform_(platform), clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return QDateTime::currentDateTime(); };
  timer_.setInterval(kCheckIntervalMs);
  connect(&timer_, &QTimer::timeout, this, [this] { reportUnhandledFailure(checkNow()); });
}

AutomaticBackup::~AutomaticBackup() = default;

void AutomaticBackup::start() {
  if (started_) return;
  started_ = true;
  timer_.start();
  reportUnhandledFailure(checkNow());
}

brimlo::Future<AutomaticBackup::Outcome> AutomaticBackup::checkNow() {
  const QDateTime now = clock_();
  if (running_) return brimlo::Future<Outcome>::ready(Outcome::Running);
  if (lastTried_ == now.date()) return brimlo::Future<Outcome>::ready(Outcome::AlreadyMadeToday);
  running_ = true;
  brimlo::Future<Outcome> check = runCheck(Self(this), root_, platform_, now);
  Self self(this);
  check.onComplete([self, now](const brimlo::Future<Outcome>& done) {
    if (!self) return;
    self->running_ = false;
    // An empty database is looked at again at the next check; a copy made or
    // tried is not tried again today.
    if (!done.hasError() && done.get() != Outcome::NothingToCopy) self->lastTried_ = now.date();
  });
  return check;
}

}  // namespace quilvo
