// The Windows desktop as the program meets it: the documents folder is the
// Documents known folder wherever the user or a cloud-sync client moved it
// (the boxes are opened there, also under a non-ASCII user name), and the
// share shows the file selected in Explorer (a stand-in explorer.exe built
// beside this test records how it was called).

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "brimlo/brimlo_impl.h"
#include "platform/qt_platform.h"
#include "start_up.h"
#include "support/app_test_env.h"
#include "support/windows_shell_folders.h"

using quilvo::testing::AppTestEnvironment;
using quilvo::testing::kDocumentsFolder;
using quilvo::testing::ScopedShellFolder;

class WindowsDesktopTest : public QObject {
  Q_OBJECT

 private slots:
  void documentsFolderIsTheKnownFolder_data() {
    QTest::addColumn<QString>("registered");  // as the registry holds it
    QTest::addColumn<QString>("expected");
    const QString profile = QDir::fromNativeSeparators(qEnvironmentVariable("USERPROFILE"));
    QTest::newRow("user name with an accent")
        << QStringLiteral("C:\\users\\José\\Documents") << QStringLiteral("C:/users/José/Documents");
    QTest::newRow("moved into a cloud-sync folder")
        << QStringLiteral("%USERPROFILE%\\OneDrive\\Documentos") << profile + QStringLiteral("/OneDrive/Documentos");
  }

  void documentsFolderIsTheKnownFolder() {
    QFETCH(QString, registered);
    QFETCH(QString, expected);
    QDir(expected).removeRecursively();  // left by an interrupted run
    ScopedShellFolder moved(kDocumentsFolder, registered);
    AppTestEnvironment env(/*openBoxes=*/false);
    env.platform().setDocumentsDirectory(std::make_unique<quilvo::QtDocumentsDirectory>());

    try {
      QCOMPARE(QString::fromStdString(env.await(env.platform().documentsDirectory().path())), expected);
      env.await(quilvo::reopenDatabase(brimlo::Brimlo(), env.platform()));  // once per row
      const bool boxThere = QFile::exists(QDir(expected).filePath("sales.brimlo"));
      env.await(brimlo::Brimlo().close());
      QVERIFY2(boxThere, qPrintable(expected));
    } catch (const std::exception& e) {
      QFAIL(e.what());
    }
    QVERIFY(QDir(expected).removeRecursively());
  }

  void shareSelectsTheFileInExplorer() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ventas José 2024.csv"));
    QFile csv(file);
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.close();
    const QString log = dir.filePath(QStringLiteral("explorer.log"));
    qputenv("QUILVO_EXPLORER_LOG", QDir::toNativeSeparators(log).toUtf8());
    bool folderOpened = false;
    quilvo::QtShareService share([&](const QUrl&) { return folderOpened = true; },
                                 QCoreApplication::applicationDirPath() + QStringLiteral("/explorer.exe"));

    AppTestEnvironment env(/*openBoxes=*/false);
    env.await(share.shareFiles({file}, QStringLiteral("Ventas")));
    QFile called(log);
    QTRY_VERIFY(called.exists() && called.size() > 0);
    QVERIFY(called.open(QIODevice::ReadOnly));
    const QString commandLine = QString::fromUtf8(called.readAll()).trimmed();
    QVERIFY2(commandLine.endsWith(QStringLiteral(" /select,\"%1\"").arg(QDir::toNativeSeparators(file))),
             qPrintable(commandLine));
    QVERIFY(!folderOpened);
  }

  void cleanupTestCase() { QDir(QStringLiteral("C:/users/José")).removeRecursively(); }
};

QTEST_MAIN(WindowsDesktopTest)
#include "windows_desktop_test.moc"
