// The daily automatic copy: one per local day whatever the time zone and its
// daylight-saving changes, none of an empty database, the newest ten kept
// (and nothing else ever deleted), a failure shown once, and the start once
// the first cards have shown.

#include "screens/backup/automatic_backup.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>

#include "brimlo/testing/fault_injecting_file_system.h"
#include "brimlo/testing/forwarding_file_system.h"
#include "brimlo/util/errors.h"
#include "models/settings.h"
#include "screens/write_failure.h"
#include "start_up.h"
#include "support/app_test_env.h"
#include "support/scoped_time_zone.h"
#include "support/screen_fixtures.h"
#include "support/zip_fixtures.h"

using namespace quilvo;
using namespace quilvo::testing;

namespace {

using Outcome = AutomaticBackup::Outcome;

// Asks the program's own function for the folder, so the tests follow it if its place changes.
QString folderOf(AppTestEnvironment& env) {
  return QString::fromStdString(automaticBackupFolder(env.documentsDir().toStdString()));
}

// Lists folders as well as files, so that a test comparing the whole listing also notices a stray
// or missing directory. The names come sorted, and a folder that does not exist gives an empty
// list.
QStringList folderEntries(AppTestEnvironment& env) {
  return QDir(folderOf(env)).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Keeps the names that backupFileStamp can read, which leaves other files out of the counts.
QStringList backupsIn(AppTestEnvironment& env) {
  QStringList names;
  for (const QString& name : folderEntries(env))
    if (backupFileStamp(name)) names << name;
  return names;
}

// One sale is enough to make the database worth copying; without it checkNow() answers
// NothingToCopy.
void seedOneSale(AppTestEnvironment& env) { env.await(env.salesBox()->add(makeSimpleSale("Pan", 2.0, "id-1"))); }

// Writes one byte, replacing the content of an existing file. A failure throws, so a test does not
// go on with a half-prepared folder.
void touch(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1)
    throw std::runtime_error("cannot write " + path.toStdString());
}

/// `count` copies named `shop` of the first days of January 2024 in the
/// automatic folder, oldest first.
QStringList placeOldCopies(AppTestEnvironment& env, const QString& shop, int count) {
  if (!QDir().mkpath(folderOf(env))) throw std::runtime_error("cannot create the automatic folder");
  QStringList names;
  for (int day = 1; day <= count; ++day) {
    // The day is padded to two digits, so day 3 gives "2024-01-03", the form backupFileStamp
    // reads. A count above 31 would produce impossible dates.
    names << QStringLiteral("%1_backup_2024-01-%2_10-00-00.zip").arg(shop).arg(day, 2, 10, QChar('0'));
    touch(folderOf(env) + "/" + names.back());
  }
  return names;
}

/// A disk that gives back other bytes than were written to the files whose
/// path holds `damagedPart`, as a failing USB stick does.
class DamagingFileSystem : public brimlo::ForwardingFileSystem {
 public:
  DamagingFileSystem(brimlo::FileSystem& base, std::string part)
      : ForwardingFileSystem(base), damagedPart(std::move(part)) {}

  // Writing passes through unchanged and succeeds; the damage shows when the file is opened again
  // for reading. Only a copy that is read back after writing can therefore be found bad.
  std::unique_ptr<brimlo::File> open(const std::string& path, brimlo::OpenMode mode) override {
    auto file = ForwardingFileSystem::open(path, mode);
    // The empty check is needed because find("") matches at position 0 in any path, which would
    // damage every file read instead of none.
    if (mode != brimlo::OpenMode::Read || path.find(damagedPart) == std::string::npos || damagedPart.empty())
      return file;
    // Lets a test prove that the damaged file really was read back.
    ++damagedOpens;
    return std::make_unique<DamagedFile>(std::move(file), path);
  }

  std::string damagedPart;
  int damagedOpens = 0;

 private:
  class DamagedFile : public brimlo::ForwardingFile {
   public:
    using ForwardingFile::ForwardingFile;
    std::size_t read(void* buffer, std::size_t n) override {
      const std::size_t got = ForwardingFile::read(buffer, n);
      auto* bytes = static_cast<std::uint8_t*>(buffer);
      // XOR with a non-zero value changes every byte while the length stays right, so a check of
      // the size alone would not notice.
      for (std::size_t i = 0; i < got; ++i) bytes[i] ^= 0x5a;
      return got;
    }
  };
};

/// A clock the test moves.
struct TestClock {
  QDateTime now;
  // The returned function reads `now` through `this`, so assigning `now` later moves the time an
  // existing AutomaticBackup sees. The TestClock must outlive that object and stay where it is.
  AutomaticBackup::Clock clock() {
    return [this] { return now; };
  }
};

}  // namespace

// The tests that need a database build their own AppTestEnvironment, so each starts with an empty
// folder. env.await runs a check to its end before the folder is looked at.
class AutomaticBackupTest : public QObject {
  Q_OBJECT

 private slots:
  void backupNamesAndTheirStamps_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stamp");  // "" when not a backup's name
    QTest::newRow("shop") << "Tienda_backup_2024-03-05_14-07-09.zip"
                          << "2024-03-05 14:07:09";
    QTest::newRow("empty name") << "_backup_2024-03-05_14-07-09.zip"
                                << "2024-03-05 14:07:09";
    // The marker stands twice here, and the stamp has to be read after the last one.
    QTest::newRow("name with the marker") << "a_backup_b_backup_2024-12-31_23-59-59.zip"
                                          << "2024-12-31 23:59:59";
    QTest::newRow("other zip") << "copia.zip"
                               << "";
    QTest::newRow("no time") << "Tienda_backup_2024-03-05.zip"
                             << "";
    // Well formed but not in the calendar: the digits alone do not make a backup's name. The next
    // row does the same with hour 24.
    QTest::newRow("impossible day") << "Tienda_backup_2024-02-30_10-00-00.zip"
                                    << "";
    QTest::newRow("impossible hour") << "Tienda_backup_2024-02-03_24-00-00.zip"
                                     << "";
    // A name with a further ending after ".zip" must not pass for a finished copy.
    QTest::newRow("something after") << "Tienda_backup_2024-03-05_14-07-09.zip.part"
                                     << "";
    QTest::newRow("csv export") << "ventas_export.csv"
                                << "";
  }
  void backupNamesAndTheirStamps() {
    QFETCH(QString, name);
    QFETCH(QString, stamp);
    const std::optional<BackupStamp> parsed = backupFileStamp(name);
    // Whether there is a stamp is compared first, so a name wrongly refused fails here rather than
    // skipping the comparison below.
    QCOMPARE(parsed.has_value(), !stamp.isEmpty());
    if (parsed) QCOMPARE(parsed->day.toString("yyyy-MM-dd") + ' ' + parsed->time.toString("HH:mm:ss"), stamp);
  }

  // Each row: a copy made at the first instant, a check at the second, by two
  // separate AutomaticBackup objects as by two starts of the program.
  void oneCopyPerLocalDay_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("first");  // seconds since the epoch (UTC)
    QTest::addColumn<qint64>("second");
    QTest::addColumn<QString>("firstStamp");  // the local time in the first copy's name
    QTest::addColumn<bool>("secondCopies");
    const auto at = [](const char* utc) { return QDateTime::fromString(utc, Qt::ISODate).toSecsSinceEpoch(); };
    // Six hours behind UTC, these instants are 23:59:30 on the 14th and 00:00:30 on the 15th. Both
    // fall on 15 June in UTC, so comparing UTC days would miss the second copy.
    QTest::newRow("west: across midnight") << QByteArray("America/Mexico_City") << at("2024-06-15T05:59:30Z")
                                           << at("2024-06-15T06:00:30Z") << "2024-06-14_23-59-30" << true;
    // The opposite case: 00:00:10 and 23:59:50 of one local day, but two different days in UTC.
    QTest::newRow("west: first and last minute of a day")
        << QByteArray("America/Mexico_City") << at("2024-06-14T06:00:10Z") << at("2024-06-15T05:59:50Z")
        << "2024-06-14_00-00-10" << false;
    // Nine hours ahead of UTC, midnight falls at 15:00Z: 23:59:30 on the 14th, then 00:00:30 on
    // the 15th, both on 14 June in UTC.
    QTest::newRow("east: across midnight") << QByteArray("Asia/Tokyo") << at("2024-06-14T14:59:30Z")
                                           << at("2024-06-14T15:00:30Z") << "2024-06-14_23-59-30" << true;
    QTest::newRow("east: first and last minute of a day")
        << QByteArray("Asia/Tokyo") << at("2024-06-13T15:00:10Z") << at("2024-06-14T14:59:50Z") << "2024-06-14_00-00-10"
        << false;
    // Two minutes apart, the local clock goes from 01:59 to 03:01, still on 10 March.
    QTest::newRow("west: over the spring-forward hour") << QByteArray("America/New_York") << at("2024-03-10T06:59:00Z")
                                                        << at("2024-03-10T07:01:00Z") << "2024-03-10_01-59-00" << false;
    // 23:30 on the 9th and 00:30 on the 10th, before the clock changes at 2:00.
    QTest::newRow("west: midnight before spring-forward")
        << QByteArray("America/New_York") << at("2024-03-10T04:30:00Z") << at("2024-03-10T05:30:00Z")
        << "2024-03-09_23-30-00" << true;
    // The second check reads 01:10, earlier on the clock than the copy's 01:30 although 40 minutes
    // have passed. A stamp that seems to lie in the future must still count as today's.
    QTest::newRow("west: the repeated hour of fall-back")
        << QByteArray("America/New_York") << at("2024-11-03T05:30:00Z") << at("2024-11-03T06:10:00Z")
        << "2024-11-03_01-30-00" << false;
    // 3 November begins at 04:00Z and lasts 25 hours, so the copy at 23:50 is made 24 hours and 50
    // minutes into it. Counting days as 24 hours would put it on the 4th and leave out the second
    // copy.
    QTest::newRow("west: midnight after the 25-hour day")
        << QByteArray("America/New_York") << at("2024-11-04T04:50:00Z") << at("2024-11-04T05:10:00Z")
        << "2024-11-03_23-50-00" << true;
    // 01:59 and then 03:01 on the same 31 March.
    QTest::newRow("east: over the spring-forward hour") << QByteArray("Europe/Madrid") << at("2024-03-31T00:59:00Z")
                                                        << at("2024-03-31T01:01:00Z") << "2024-03-31_01-59-00" << false;
    // 23:59 on the 30th and 00:01 on the 31st, both on 30 March in UTC.
    QTest::newRow("east: midnight before spring-forward")
        << QByteArray("Europe/Madrid") << at("2024-03-30T22:59:00Z") << at("2024-03-30T23:01:00Z")
        << "2024-03-30_23-59-00" << true;
  }
  void oneCopyPerLocalDay() {
    QUILVO_SKIP_WITHOUT_NAMED_TIME_ZONES();
    QFETCH(QByteArray, zone);
    QFETCH(qint64, first);
    QFETCH(qint64, second);
    QFETCH(QString, firstStamp);
    QFETCH(bool, secondCopies);
    // Set before the environment and the backups are made, so that the local times worked out from
    // here on are those of the row's zone.
    ScopedTimeZone scoped(zone);
    AppTestEnvironment env;
    seedOneSale(env);
    TestClock clock{QDateTime::fromSecsSinceEpoch(first)};
    {
      // The block ends this object's life before the second check. The next one starts with no
      // memory of the first, so it can learn of today's copy only from what was left on disk.
      AutomaticBackup backup(brimlo::Brimlo(), env.platform(), clock.clock());
      QCOMPARE(env.await(backup.checkNow()), Outcome::Written);
    }
    // No settings record is stored, so the name begins with the default business name.
    QCOMPARE(backupsIn(env), QStringList{"Quilvo_backup_" + firstStamp + ".zip"});
    clock.now = QDateTime::fromSecsSinceEpoch(second);
    AutomaticBackup restarted(brimlo::Brimlo(), env.platform(), clock.clock());
    QCOMPARE(env.await(restarted.checkNow()), secondCopies ? Outcome::Written : Outcome::AlreadyMadeToday);
    QCOMPARE(backupsIn(env).size(), secondCopies ? 2 : 1);
  }

  void theCopyIsTheBackupOfTheDatabase() {
    AppTestEnvironment env;
    env.await(
        env.settingsBox()->put(brimlo::BoxKey(kSettingsKey), std::make_shared<AppSettings>(std::nullopt, "Tienda")));
    seedOneSale(env);
    AutomaticBackup backup(brimlo::Brimlo(), env.platform());
    // The spy must be connected before the check, or it would miss the signal.
    QSignalSpy written(&backup, &AutomaticBackup::written);
    QCOMPARE(env.await(backup.checkNow()), Outcome::Written);
    QCOMPARE(written.size(), 1);
    // The signal's first argument is the new copy's path.
    const QString zipPath = written[0][0].toString();
    QVERIFY2(QFileInfo(zipPath).fileName().startsWith("Tienda_backup_"), qPrintable(zipPath));
    QCOMPARE(QFileInfo(zipPath).absolutePath(), QFileInfo(folderOf(env)).absoluteFilePath());
    // Byte for byte what "Crear Backup" writes of the same files.
    QTemporaryDir elsewhere;
    // Nothing may be written to the boxes between the two copies, or their bytes would differ for
    // a reason that has nothing to do with the test.
    const BackupOutcome manual = writeBackup(brimlo::FileSystem::native(), env.documentsDir().toStdString(),
                                             elsewhere.filePath("m.zip").toStdString());
    QCOMPARE(manual.files.size(), std::size_t(6));  // three boxes and their locks
    QCOMPARE(readBytes(zipPath), readBytes(elsewhere.filePath("m.zip")));
    // Checked again the same day: nothing more, and no second signal.
    QCOMPARE(env.await(backup.checkNow()), Outcome::AlreadyMadeToday);
    QCOMPARE(written.size(), 1);
  }

  void noCopyOfAnEmptyDatabase() {
    AppTestEnvironment env;
    AutomaticBackup backup(brimlo::Brimlo(), env.platform());
    // Finding nothing to copy does not use up the day: the same object makes the copy below once a
    // product exists.
    QCOMPARE(env.await(backup.checkNow()), Outcome::NothingToCopy);
    QVERIFY(backupsIn(env).isEmpty());
    // The same day, once there is something to lose, the copy is made.
    env.await(env.productsBox()->add(makeProduct("Pan", 1.5)));
    QCOMPARE(env.await(backup.checkNow()), Outcome::Written);
    QCOMPARE(backupsIn(env).size(), 1);
  }

  void keepsTheNewestTenAndNothingElse() {
    AppTestEnvironment env;
    seedOneSale(env);
    // Twelve old copies and the new one make thirteen, three over the limit.
    const QStringList old = placeOldCopies(env, "Tienda", 12);
    // Near misses of the pattern, each without a readable stamp, so they are neither counted nor
    // deleted.
    const QStringList others = {"notas.txt", "copia.zip", "Tienda_backup_2024-01-20.zip", "Tienda_backup_x.zip"};
    for (const QString& name : others) touch(folderOf(env) + "/" + name);
    // A folder of the pattern is not a file: never touched.
    QVERIFY(QDir().mkpath(folderOf(env) + "/Tienda_backup_2024-01-01_09-00-00.zip"));

    AutomaticBackup backup(brimlo::Brimlo(), env.platform());
    QSignalSpy written(&backup, &AutomaticBackup::written);
    // With no settings record the new copy is named "Quilvo", which sorts before "Tienda". Age
    // must come from the stamps: going by whole names, the newest copy would be taken for the
    // oldest and deleted.
    QCOMPARE(env.await(backup.checkNow()), Outcome::Written);
    const QString made = QFileInfo(written[0][0].toString()).fileName();
    // mid(3) drops 1 to 3 January and leaves nine old copies, which with the new one make ten. The
    // folder stays although its stamp is older than any of theirs.
    QStringList expected = others + old.mid(3) + QStringList{made, "Tienda_backup_2024-01-01_09-00-00.zip"};
    expected.sort();
    QCOMPARE(folderEntries(env), expected);
  }

  // However the new copy fails, no file of the folder is touched and none
  // passes for today's copy.
  void aFailedCopyDeletesNothing_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("reads back other bytes") << "damaged";
    QTest::newRow("disk full in the middle") << "short write";
    QTest::newRow("cannot be given its name") << "rename";
    QTest::newRow("cannot be flushed") << "sync";
  }
  void aFailedCopyDeletesNothing() {
    QFETCH(QString, fault);
    AppTestEnvironment env;
    seedOneSale(env);
    // Ten copies are already the limit, so deleting the oldest before the new copy is known to be
    // good would show as a missing file.
    const QStringList old = placeOldCopies(env, "Quilvo", 10);
    const QDateTime now = QDateTime::fromString("2024-02-01T12:00:00", Qt::ISODate);
    // Matches paths of the new copy whatever its shop name or time. The old copies are from
    // January, so the faults leave them alone.
    const std::string newCopy = "_backup_2024-02-01";
    // With an empty part this layer passes everything through, leaving the other rows to the fault
    // layer stacked on top of it.
    DamagingFileSystem disk(brimlo::FileSystem::native(), fault == "damaged" ? newCopy : "");
    brimlo::FaultInjectingFileSystem faulty(disk);
    if (fault == "short write") faulty.shortWriteNth(2, 10, newCopy);
    if (fault == "rename") faulty.failNth(brimlo::FaultOp::Rename, 1, newCopy);
    if (fault == "sync") faulty.failNth(brimlo::FaultOp::Sync, 1, newCopy);
    // Calls the writing function directly, because the exception itself is expected here;
    // AutomaticBackup reports a failure through its signal.
    QVERIFY_THROWS_EXCEPTION(std::exception,
                             writeAutomaticBackup(faulty, env.documentsDir().toStdString(), "Quilvo", now));
    // Without this a row could pass because of some other error. The "damaged" row arms no fault
    // here, so the next line checks its counter instead.
    QVERIFY(faulty.allFired());
    QVERIFY(fault != "damaged" || disk.damagedOpens > 0);
    // The listing must be exactly as before: nothing deleted, and no partial or temporary file
    // left behind.
    QCOMPARE(folderEntries(env), old);
    // Once it succeeds, the eleventh copy pushes out the oldest.
    disk.damagedPart.clear();
    // The armed faults have fired by now and do not stop this second attempt, which runs on the
    // same disk with the same `now`.
    writeAutomaticBackup(faulty, env.documentsDir().toStdString(), "Quilvo", now);
    QCOMPARE(folderEntries(env), old.mid(1) + QStringList{"Quilvo_backup_2024-02-01_12-00-00.zip"});
  }

  // A program left open over midnight makes the next day's copy itself.
  void aProgramLeftOpenCopiesAgainTheNextDay() {
    AppTestEnvironment env;
    seedOneSale(env);
    TestClock clock{QDateTime(QDate(2024, 5, 6), QTime(9, 0))};
    // One object lives through all three checks, unlike in oneCopyPerLocalDay, so whatever it
    // remembers of the first day must not hold back the next day's copy.
    AutomaticBackup backup(brimlo::Brimlo(), env.platform(), clock.clock());
    QCOMPARE(env.await(backup.checkNow()), Outcome::Written);
    clock.now = QDateTime(QDate(2024, 5, 6), QTime(23, 59));
    QCOMPARE(env.await(backup.checkNow()), Outcome::AlreadyMadeToday);
    // Two minutes after the refused check, but on a new local day.
    clock.now = QDateTime(QDate(2024, 5, 7), QTime(0, 1));
    QCOMPARE(env.await(backup.checkNow()), Outcome::Written);
    QCOMPARE(backupsIn(env),
             QStringList({"Quilvo_backup_2024-05-06_09-00-00.zip", "Quilvo_backup_2024-05-07_00-01-00.zip"}));
  }

  // The copies' reasons come from the screens' one mapping, with the
  // platform's own codes.
  void failureReasons_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("reason");
#ifdef _WIN32
    const int diskFull = 112, accessDenied = 5, readOnly = 19;  // ERROR_DISK_FULL, _ACCESS_DENIED, _WRITE_PROTECT
    const QString folder = QString::fromUtf8("C:\\docs\\Copias automáticas");
#else
    const int diskFull = ENOSPC, accessDenied = EACCES, readOnly = EROFS;
    const QString folder = QString::fromUtf8("/docs/Copias automáticas");
#endif
    QTest::newRow("full disk") << diskFull << "no queda espacio en el disco";
    QTest::newRow("refused") << accessDenied << "no hay permiso para escribir en " + folder;
    QTest::newRow("read-only") << readOnly << "no hay permiso para escribir en " + folder;
    // A code that fits no known kind, so the expected text is the part of the message after the
    // path.
    QTest::newRow("anything else") << 9999 << "Input/output error";
  }
  void failureReasons() {
    QFETCH(int, code);
    QFETCH(QString, reason);
#ifdef _WIN32
    const std::string path = "C:/docs/Copias automáticas/a.zip";
#else
    const std::string path = "/docs/Copias automáticas/a.zip";
#endif
    // The message has to follow the "<operation> failed for <path>: <text>" wording with this same
    // path. Otherwise the last row would get the system's text for code 9999.
    const auto failure = std::make_exception_ptr(
        brimlo::FileSystemError("write failed for " + path + ": Input/output error", path, code));
    QCOMPARE(writeFailureReason(failure), reason);
  }

  void lastCopyLines() {
    // An empty list still gives a sentence to show, not an empty line.
    QCOMPARE(lastAutomaticBackupLine({}), QString::fromUtf8("Todavía no hay copias automáticas"));
    // The newest copy stands first, and the line is made from it; the names play no part.
    const std::vector<AutomaticBackupFile> files = {{"b", {QDate(2024, 3, 5), QTime(9, 7, 3)}},
                                                    {"a", {QDate(2024, 3, 4), QTime(23, 0, 0)}}};
    // Day, month and hour are not padded but the minutes are, and the seconds are dropped:
    // 09:07:03 becomes "9:07".
    QCOMPARE(lastAutomaticBackupLine(files), QString::fromUtf8("Última copia automática: 5/3/2024 9:07"));
  }

  // The program's own wiring: no copy before the first cards, one after, and a
  // failure on the window's red bar once.
  void startsAfterTheFirstCardsAndReportsAFailureOnce() {
    AppTestEnvironment env;
    seedOneSale(env);
    // A file where the folder should be: the copy cannot be written.
    touch(folderOf(env));
    // Declared before the window, so it is still alive while the window that was given its address
    // is torn down.
    AutomaticBackup backup(brimlo::Brimlo(), env.platform());
    QSignalSpy failed(&backup, &AutomaticBackup::failed);
    // A spy needs an existing object, and the MyApp is first available inside the window's
    // callback. The pointer lets it be made there and read afterwards.
    std::unique_ptr<QSignalSpy> cardsShown;
    AppTestWindow window(env, [&](MyApp& app) {
      cardsShown = std::make_unique<QSignalSpy>(&app, &MyApp::firstCardsShown);
      app.setAutomaticBackup(&backup);
    });
    // The test does not call checkNow() before this, so the failure shows that the program started
    // the copy by itself. The wait keeps events running until it arrives.
    QTRY_COMPARE(failed.size(), 1);
    // The cards' signal has already come by the time the failure is seen.
    QCOMPARE(cardsShown->size(), 1);
    QVERIFY(window.find("saleCard_0"));
    const QString message = failed[0][0].toString();
    QVERIFY2(message.startsWith(QString::fromUtf8("No se pudo crear la copia automática: ")), qPrintable(message));
    QQuickItem* bar = window.find("messageBarText");
    // Waits for the text, since the bar may be filled after the signal has been caught.
    QTRY_COMPARE(bar->property("text").toString(), message);
    // The sales screen showing again (a restore's reset) starts nothing new,
    // and the same day is not tried again.
    window.navigator().resetToRoot();
    // A failed try counts for the day as well: the object answers AlreadyMadeToday although no
    // copy exists, which keeps the same error from being shown again.
    QCOMPARE(env.await(backup.checkNow()), Outcome::AlreadyMadeToday);
    // Lets the reset finish first, so that a second copy or signal started by it would be counted
    // below.
    QTRY_VERIFY(window.stackIdle());
    QCOMPARE(failed.size(), 1);
    QCOMPARE(cardsShown->size(), 1);
  }
};

// Supplies main() with an application object and runs the private slots as tests. The include
// after it is needed because a Q_OBJECT class is defined in this source file rather than in a
// header.
QTEST_MAIN(AutomaticBackupTest)
#include "automatic_backup_test.moc"
