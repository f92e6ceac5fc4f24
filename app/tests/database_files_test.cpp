// The backup's view of the documents directory when its path holds letters
// outside ASCII, as a documents folder under a user named José does: every
// file is found, measured and taken under its own name.

#include "screens/backup/database_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "brimlo/testing/fault_injecting_file_system.h"
#include "brimlo/util/errors.h"
#include "platform/utf8_path.h"
#include "screens/backup/database_backup.h"
#include "support/zip_fixtures.h"

using namespace quilvo;
using namespace quilvo::testing;

class DatabaseFilesTest : public QObject {
  Q_OBJECT

 private slots:
  void pathTextSurvivesTheRoundTrip() {
    const std::string text = "Documentos de José/ñandú 📦.brimlo";
    QCOMPARE(utf8FromPath(pathFromUtf8(text)), text);
    QCOMPARE(utf8FromPath(pathFromUtf8(text).filename()), std::string("ñandú 📦.brimlo"));
  }

  void aFolderNamedOutsideAsciiIsListedMeasuredAndBackedUp() {
    QTemporaryDir root;
    const QString documents = root.filePath(QString::fromUtf8("Documentos de José"));
    QVERIFY(QDir().mkpath(documents));
    writeBytes(documents + "/sales.brimlo", QByteArray(5, 's'));
    writeBytes(documents + QString::fromUtf8("/señal.lock"), QByteArray());
    const std::string dir = documents.toStdString();

    QStringList names;
    for (const DirectoryFile& file : listFiles(brimlo::FileSystem::native(), dir)) {
      names << QString::fromStdString(file.name);
      // Joined with the platform's separator (a backslash on Windows).
      QCOMPARE(QDir::fromNativeSeparators(QString::fromStdString(file.path)),
               documents + "/" + QString::fromStdString(file.name));
    }
    names.sort();
    QCOMPARE(names, QStringList({"sales.brimlo", QString::fromUtf8("señal.lock")}));

    QStringList lines = directoryLines(brimlo::FileSystem::native(), dir);
    lines.sort();
    QCOMPARE(lines, QStringList({"sales.brimlo (5 bytes)", QString::fromUtf8("señal.lock (0 bytes)")}));

    const std::string zipPath = dir + "/Tienda_backup.zip";
    const BackupOutcome outcome = writeBackup(brimlo::FileSystem::native(), dir, zipPath);
    QCOMPARE(outcome.files.size(), std::size_t(2));
    QCOMPARE(outcome.zipSize, std::uint64_t(QFileInfo(QString::fromStdString(zipPath)).size()));
    QVERIFY(outcome.zipSize > 0);
  }

  // The backup reads the folder through the engine's file interface, so a
  // failing disk reaches it as it reaches the boxes: a folder that cannot be
  // listed fails the backup with the file system's reason (the settings
  // screen shows it after "Error creando backup: "); a file that cannot be
  // read or measured is left out of the ZIP file and of its report.
  void diskFaultsDuringABackup_data() {
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("pathPart");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("backedUp");
    QTest::newRow("folder cannot be listed") << int(brimlo::FaultOp::List) << ""
                                             << "injected list failure" << QStringList{};
    QTest::newRow("file cannot be read") << int(brimlo::FaultOp::Read) << "sales.brimlo"
                                         << "" << QStringList{"settings.brimlo"};
    QTest::newRow("file cannot be measured") << int(brimlo::FaultOp::Status) << "sales.brimlo"
                                             << "" << QStringList{"settings.brimlo"};
  }
  void diskFaultsDuringABackup() {
    QFETCH(int, op);
    QFETCH(QString, pathPart);
    QFETCH(QString, error);
    QFETCH(QStringList, backedUp);
    QTemporaryDir documents, elsewhere;
    writeBytes(documents.filePath("sales.brimlo"), QByteArray(5, 's'));
    writeBytes(documents.filePath("settings.brimlo"), QByteArray(3, 'c'));
    const std::string zipPath = elsewhere.filePath("backup.zip").toStdString();
    brimlo::FaultInjectingFileSystem faulty(brimlo::FileSystem::native());
    faulty.failNth(brimlo::FaultOp(op), 1, pathPart.toStdString());

    try {
      const BackupOutcome outcome = writeBackup(faulty, documents.path().toStdString(), zipPath);
      QVERIFY2(error.isEmpty(), "the backup went on without its folder");
      QStringList names;
      for (const BackedUpFile& file : outcome.files) names << QString::fromStdString(file.name);
      QCOMPARE(names, backedUp);
    } catch (const brimlo::FileSystemError& failure) {
      QCOMPARE(QString::fromStdString(failure.what()), error);
      QCOMPARE(failure.path(), documents.path().toStdString());
    }
    QVERIFY(faulty.allFired());
  }
};

QTEST_MAIN(DatabaseFilesTest)
#include "database_files_test.moc"
