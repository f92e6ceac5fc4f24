// A restore killed at any moment, or failing at any file operation, leaves
// the old database or the new one at the next start: never a mix, never
// nothing. Every open, write, flush, rename and delete of the restore fails
// in turn through the engine's fault-injecting file system.

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <map>

#include "brimlo/testing/fault_injecting_file_system.h"
#include "models/sale.h"
#include "screens/database_restore.h"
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
      if (!isOld && !isNew) {
        QStringList names;
        for (const auto& [name, content] : after) names << name + "=" + QString::fromUtf8(content);
        QFAIL(qPrintable(QString("mix after failing call %1: %2").arg(nth).arg(names.join(", "))));
      }
      oldOutcomes += isOld;
      newOutcomes += isNew;
    }
    QVERIFY(oldOutcomes + newOutcomes > 0);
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
