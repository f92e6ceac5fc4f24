// The backup's view of the documents directory when its path holds letters
// outside ASCII, as a documents folder under a user named José does: every
// file is found, measured and taken under its own name.

#include "screens/database_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "platform/utf8_path.h"
#include "screens/database_backup.h"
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
    for (const DirectoryFile& file : listFiles(dir)) {
      names << QString::fromStdString(file.name);
      // Joined with the platform's separator (a backslash on Windows).
      QCOMPARE(QDir::fromNativeSeparators(QString::fromStdString(file.path)),
               documents + "/" + QString::fromStdString(file.name));
    }
    names.sort();
    QCOMPARE(names, QStringList({"sales.brimlo", QString::fromUtf8("señal.lock")}));

    QStringList lines = directoryLines(dir);
    lines.sort();
    QCOMPARE(lines, QStringList({"sales.brimlo (5 bytes)", QString::fromUtf8("señal.lock (0 bytes)")}));

    const std::string zipPath = dir + "/Tienda_backup.zip";
    const BackupOutcome outcome = writeBackup(brimlo::FileSystem::native(), dir, zipPath);
    QCOMPARE(outcome.files.size(), std::size_t(2));
    QCOMPARE(outcome.zipSize, std::uint64_t(QFileInfo(QString::fromStdString(zipPath)).size()));
    QVERIFY(outcome.zipSize > 0);
  }
};

QTEST_MAIN(DatabaseFilesTest)
#include "database_files_test.moc"
