// A restore killed at any moment, or failing at any file operation, leaves
// the old database or the new one at the next start: never a mix, never
// nothing. Every open, write, flush, rename and delete of the restore fails
// in turn through the engine's fault-injecting file system, and every disk
// state a power cut can leave behind it (lost or reordered unflushed writes
// and directory changes) is settled by the next start.

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <map>
#include <set>

#include "brimlo/testing/fault_injecting_file_system.h"
#include "brimlo/testing/recording_file_system.h"
#include "models/sale.h"
#include "screens/backup/database_restore.h"
#include "start_up.h"
#include "support/app_test_env.h"
#include "support/zip_fixtures.h"

using namespace quilvo;
using namespace quilvo::testing;

namespace {

using Files = std::map<QString, QByteArray>;

Files snapshot(const QString& dir) {
  Files files;
  for (const QString& name : QDir(dir).entryList(QDir::Files)) files[name] = readBytes(dir + "/" + name);
  return files;
}

const Files kOld = {{"products.brimlo", "old products"},
                    {"sales.brimlo", "old sales"},
                    {"settings.brimlo", "old settings"},
                    {"settings.lock", ""},
                    {"otro.brimlo", "another program's"}};
// "settings" is not in the ZIP file: its box file is gone, so it starts empty.
const Files kNew = {
    {"products.brimlo", "new products"}, {"sales.brimlo", "new sales"}, {"otro.brimlo", "another program's"}};

struct Shop {
  Shop() {
    for (const auto& [name, content] : kOld) writeBytes(dir.filePath(name), content);
    writeZip(
        zipPath(),
        {{"copia/sales.brimlo", "new sales"}, {"products.brimlo", "new products"}, {"otro.brimlo", "must not land"}});
  }
  QString zipPath() const { return backups.filePath("backup.zip"); }
  std::string documents() const { return dir.path().toStdString(); }

  QTemporaryDir dir;
  QTemporaryDir backups;
};

/// Runs the file work of a restore on `fileSystem`; true when it failed.
bool restoreFails(brimlo::FileSystem& fileSystem, const Shop& shop, bool recoverInProcess) {
  try {
    const StagedRestore staged = stageRestore(fileSystem, shop.zipPath().toStdString(), shop.documents());
    if (staged.result != StagedRestore::Result::Ready) throw std::logic_error("the fixture ZIP is not restorable");
    try {
      commitRestore(fileSystem, shop.documents());
    } catch (...) {
      if (recoverInProcess) recoverInterruptedRestore(fileSystem, shop.documents());
      throw;
    }
    return false;
  } catch (const brimlo::FileSystemError&) {
    return true;
  }
}

brimlo::DiskImage diskImage(const Files& files) {
  brimlo::DiskImage image;
  for (const auto& [name, content] : files) image[name.toStdString()] = {content.begin(), content.end()};
  return image;
}

void replaceFiles(const QString& dir, const brimlo::DiskImage& image) {
  for (const QString& name : QDir(dir).entryList(QDir::Files)) QFile::remove(dir + "/" + name);
  for (const auto& [name, bytes] : image) {
    writeBytes(dir + "/" + QString::fromStdString(name),
               QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
  }
}

QString describe(const Files& files) {
  QStringList names;
  for (const auto& [name, content] : files) names << name + "=" + QString::fromUtf8(content);
  return names.join(", ");
}

bool isBoxFile(const std::string& path) { return path.ends_with(".brimlo") || path.ends_with(".brimlo.restore"); }

}  // namespace

class RestoreCrashSafetyTest : public QObject {
  Q_OBJECT

 private slots:
  void undisturbedRestoreGivesTheNewDatabase() {
    Shop shop;
    QVERIFY(!restoreFails(brimlo::FileSystem::native(), shop, true));
    QCOMPARE(snapshot(shop.dir.path()), kNew);
  }

  void everyFailingOperationLeavesOldOrNew_data() {
    QTest::addColumn<int>("op");
    QTest::addColumn<bool>("shortWrite");
    QTest::addColumn<bool>("recoverInProcess");
    const std::pair<const char*, brimlo::FaultOp> ops[] = {
        {"open", brimlo::FaultOp::Open},     {"write", brimlo::FaultOp::Write},
        {"flush", brimlo::FaultOp::Sync},    {"rename", brimlo::FaultOp::Rename},
        {"delete", brimlo::FaultOp::Remove}, {"directory flush", brimlo::FaultOp::SyncDirectory},
        {"close", brimlo::FaultOp::Close}};
    for (const auto& [name, op] : ops) {
      for (bool inProcess : {false, true}) {
        QTest::addRow("%s, %s", name, inProcess ? "recovered in process" : "killed") << int(op) << false << inProcess;
      }
    }
    QTest::addRow("short write, killed") << int(brimlo::FaultOp::Write) << true << false;
  }

  void everyFailingOperationLeavesOldOrNew() {
    QFETCH(int, op);
    QFETCH(bool, shortWrite);
    QFETCH(bool, recoverInProcess);
    int oldOutcomes = 0, newOutcomes = 0;
    for (int nth = 1;; ++nth) {
      Shop shop;
      brimlo::FaultInjectingFileSystem faulty(brimlo::FileSystem::native());
      if (shortWrite)
        faulty.shortWriteNth(nth, 3);
      else
        faulty.failNth(brimlo::FaultOp(op), nth);
      const bool failed = restoreFails(faulty, shop, recoverInProcess);
      if (!faulty.allFired()) {  // the restore makes fewer than nth such calls
        QVERIFY(!failed);
        break;
      }
      QVERIFY2(failed || brimlo::FaultOp(op) == brimlo::FaultOp::Close, qPrintable(QString::number(nth)));
      // The process dies here; the next start settles what was left.
      recoverInterruptedRestore(brimlo::FileSystem::native(), shop.documents());
      const Files after = snapshot(shop.dir.path());
      const bool isOld = after == kOld, isNew = after == kNew;
      if (!isOld && !isNew) QFAIL(qPrintable(QString("mix after failing call %1: %2").arg(nth).arg(describe(after))));
      oldOutcomes += isOld;
      newOutcomes += isNew;
    }
    QVERIFY(oldOutcomes + newOutcomes > 0);
  }

  // The marker is what tells the next start to finish the restore: it may
  // go only once every move and delete of a box file is on the disk, or a
  // power cut could keep the marker's removal and lose one of them. Checked
  // for the commit and for a start that finishes an interrupted one.
  void markerGoesOnlyAfterTheBoxFilesReachTheDisk_data() {
    QTest::addColumn<bool>("killedBeforeFinishing");
    QTest::newRow("commit") << false;
    QTest::newRow("finished at the next start") << true;
  }
  void markerGoesOnlyAfterTheBoxFilesReachTheDisk() {
    QFETCH(bool, killedBeforeFinishing);
    Shop shop;
    brimlo::RecordingFileSystem recorder(brimlo::FileSystem::native());
    QCOMPARE(stageRestore(recorder, shop.zipPath().toStdString(), shop.documents()).result,
             StagedRestore::Result::Ready);
    if (killedBeforeFinishing) {
      // Killed right after the commit point: the marker and the staged files.
      writeBytes(shop.dir.filePath("quilvo-restore.commit"), "restore\n");
      QCOMPARE(recoverInterruptedRestore(recorder, shop.documents()), RestoreRecovery::Completed);
    } else {
      commitRestore(recorder, shop.documents());
    }
    QCOMPARE(snapshot(shop.dir.path()), kNew);

    const auto& ops = recorder.ops();
    const auto isMarkerRemoval = [](const brimlo::RecordedOp& op) {
      return op.kind == brimlo::RecordedOp::Kind::Remove && op.path.ends_with("quilvo-restore.commit");
    };
    const auto marker = std::find_if(ops.begin(), ops.end(), isMarkerRemoval);
    QVERIFY(marker != ops.end());
    bool flushedSinceBoxChange = true;
    for (auto op = ops.begin(); op != marker; ++op) {
      const bool boxChange = (op->kind == brimlo::RecordedOp::Kind::Rename && isBoxFile(op->target)) ||
                             (op->kind == brimlo::RecordedOp::Kind::Remove && isBoxFile(op->path));
      if (boxChange) flushedSinceBoxChange = false;
      if (op->kind == brimlo::RecordedOp::Kind::SyncDirectory) flushedSinceBoxChange = true;
    }
    QVERIFY2(flushedSinceBoxChange, "the marker is removed before the directory is flushed");
  }

  // Every state a power cut can leave during the restore's file work,
  // settled as the next start settles it: the old files or the new ones.
  void everyCrashStateLeavesOldOrNew() {
    Shop shop;
    brimlo::RecordingFileSystem recorder(brimlo::FileSystem::native());
    QVERIFY(!restoreFails(recorder, shop, false));
    const brimlo::CrashStates crashes(diskImage(kOld), recorder.ops());
    QTemporaryDir stateDir;
    std::set<brimlo::DiskImage> seen;
    int oldOutcomes = 0, newOutcomes = 0;
    for (std::size_t point = 0; point <= crashes.operationCount(); ++point) {
      for (const brimlo::DiskImage& state : crashes.statesAt(point)) {
        if (!seen.insert(state).second) continue;
        replaceFiles(stateDir.path(), state);
        recoverInterruptedRestore(brimlo::FileSystem::native(), stateDir.path().toStdString());
        const Files after = snapshot(stateDir.path());
        const bool isOld = after == kOld, isNew = after == kNew;
        if (!isOld && !isNew) QFAIL(qPrintable(QString("crash point %1 leaves %2").arg(point).arg(describe(after))));
        oldOutcomes += isOld;
        newOutcomes += isNew;
      }
    }
    qInfo("%zu crash states from %zu recorded operations: %d old, %d new", seen.size(), crashes.operationCount(),
          oldOutcomes, newOutcomes);
    QVERIFY(oldOutcomes > 0 && newOutcomes > 0);
  }

  void startUpFinishesACommittedRestore() {
    AppTestEnvironment env(false);
    const QString dir = env.documentsDir();
    writeBytes(dir + "/sales.brimlo", "");  // the old, empty ledger
    // A restore killed after its commit point: marker and one staged file left.
    AppTestEnvironment source;
    source.await(source.salesBox()->add(Sale::create(std::vector<SaleItem>{SaleItem("Pan", 2, 1, 3)},
                                                     brimlo::DateTime::local(2024, 3, 1, 12), "id", "")));
    const QByteArray restored = readBytes(source.documentsDir() + "/sales.brimlo");
    source.await(brimlo::Brimlo().close());
    writeBytes(dir + "/sales.brimlo.restore", restored);
    writeBytes(dir + "/quilvo-restore.commit", "restore\n");

    env.await(reopenDatabase(brimlo::Brimlo(), env.platform()));
    QCOMPARE(env.salesBox()->length(), std::size_t(1));
    QVERIFY(!QFileInfo::exists(dir + "/sales.brimlo.restore"));
    QVERIFY(!QFileInfo::exists(dir + "/quilvo-restore.commit"));
  }

  void startUpDropsAnUncommittedRestore() {
    AppTestEnvironment env(false);
    const QString dir = env.documentsDir();
    writeBytes(dir + "/sales.brimlo.restore", "half written");
    env.await(reopenDatabase(brimlo::Brimlo(), env.platform()));
    QCOMPARE(env.salesBox()->length(), std::size_t(0));
    QVERIFY(!QFileInfo::exists(dir + "/sales.brimlo.restore"));
  }
};

QTEST_MAIN(RestoreCrashSafetyTest)
#include "restore_crash_safety_test.moc"
