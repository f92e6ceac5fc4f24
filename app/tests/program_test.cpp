// The program itself, started as a user starts it: a second start on the same
// documents directory, a start on a box file that cannot be decoded, and on
// Windows the mark by which the installer knows it is open.

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/running_mutex.h"
#include "platform/single_instance.h"
#include "support/windows_shell_folders.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// A home directory whose documents folder the program uses: $HOME/Documents,
// on Windows the Documents known folder moved there.
class ProgramHome {
 public:
  ProgramHome() {
    QDir(dir_.path()).mkpath("Documents");
#ifdef Q_OS_WIN
    moved_.emplace(quilvo::testing::kDocumentsFolder, QDir::toNativeSeparators(documents()));
#endif
  }
  QString documents() const { return dir_.filePath("Documents"); }

  void start(QProcess& process) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir_.path());
    env.insert("XDG_CONFIG_HOME", dir_.filePath(".config"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_QUICK_BACKEND", "software");
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(QUILVO_PROGRAM), {});
  }

 private:
  QTemporaryDir dir_;
#ifdef Q_OS_WIN
  std::optional<quilvo::testing::ScopedShellFolder> moved_;
#endif
};

// True once the program on `documents` has opened its boxes and listens.
bool runningOn(const QString& documents) {
  if (!QFile::exists(QDir(documents).filePath("sales.lock"))) return false;
  QLocalSocket probe;
  probe.connectToServer(quilvo::SingleInstance::serverNameFor(documents));
  return probe.waitForConnected(200);
}

#ifdef Q_OS_WIN
// What the installer and the uninstaller ask before they touch a file.
bool installerSeesProgramOpen() {
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, quilvo::kRunningMutexName);
  if (!mutex) return false;
  CloseHandle(mutex);
  return true;
}
#endif

void stop(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return;
  process.kill();
  process.waitForFinished(5000);
}

}  // namespace

class ProgramTest : public QObject {
  Q_OBJECT

 private slots:
  void secondStartHandsOverAndExitsWithZero() {
    ProgramHome home;
    QVERIFY(QProcess::execute(QStringLiteral(QUILVO_SEED_TOOL), {home.documents()}) == 0);
    QProcess first;
    home.start(first);
    QVERIFY(first.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(runningOn(home.documents()), 30000);

    QProcess second;
    home.start(second);
    QVERIFY(second.waitForFinished(15000));
    const QString secondErrors = QString::fromLocal8Bit(second.readAllStandardError());
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QVERIFY2(second.exitCode() == 0, qPrintable(secondErrors));
    QVERIFY2(!secondErrors.contains("lock"), qPrintable(secondErrors));
    QCOMPARE(first.state(), QProcess::Running);
    QVERIFY(QFile::exists(QDir(home.documents()).filePath("sales.lock")));  // still the first one's
    stop(first);
  }

  // Past the single-instance guard (another program on the same files), the
  // box locks keep a second process away while the program runs.
  void locksKeepASecondProcessAway() {
    ProgramHome home;
    QVERIFY(QProcess::execute(QStringLiteral(QUILVO_SEED_TOOL), {home.documents()}) == 0);
    QProcess program;
    home.start(program);
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(runningOn(home.documents()), 30000);

    QProcess intruder;
    intruder.start(QStringLiteral(QUILVO_SEED_TOOL), {home.documents()});
    QVERIFY(intruder.waitForFinished(30000));
    const QString errors = QString::fromLocal8Bit(intruder.readAllStandardError());
    QCOMPARE(intruder.exitCode(), 1);
    QVERIFY2(errors.contains("lock", Qt::CaseInsensitive), qPrintable(errors));
    QCOMPARE(program.state(), QProcess::Running);
    stop(program);
  }

#ifdef Q_OS_WIN
  // Open from its first moment to its end; a killed program (as after a
  // crash) leaves no mark behind that would keep the installer waiting.
  void installerSeesTheProgramOpenUntilItEnds() {
    QVERIFY(!installerSeesProgramOpen());
    ProgramHome home;
    QVERIFY(QProcess::execute(QStringLiteral(QUILVO_SEED_TOOL), {home.documents()}) == 0);
    QProcess program;
    home.start(program);
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(installerSeesProgramOpen(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(runningOn(home.documents()), 30000);

    // A second start, which only hands over, does not take the mark away.
    QProcess second;
    home.start(second);
    QVERIFY(second.waitForFinished(15000));
    QVERIFY(installerSeesProgramOpen());

    stop(program);
    QCOMPARE(program.state(), QProcess::NotRunning);
    QTRY_VERIFY(!installerSeesProgramOpen());
  }
#endif

  void undecodableBoxShowsTheErrorWindow() {
    ProgramHome home;
    QFile box(QDir(home.documents()).filePath("sales.brimlo"));
    QVERIFY(box.open(QIODevice::WriteOnly));
    // An intact frame (its checksum matches) whose value has an unknown type id.
    box.write(
        QByteArray::fromHex("0E000000"
                            "0001000000"
                            "0D"
                            "C80D92BE"));
    box.close();

    QProcess program;
    home.start(program);
    QVERIFY(program.waitForStarted());
    QByteArray errors;
    QTRY_VERIFY_WITH_TIMEOUT((errors += program.readAllStandardError()).contains("Start-up failed"), 30000);
    QVERIFY2(errors.contains("Start-up failed: Cannot read, unknown typeId: 13"), errors.constData());
    // It waits on its error window instead of ending silently (the window is
    // read and closed through the accessibility bus in accessibility_test),
    // and a second start still only raises that window.
    QVERIFY(!program.waitForFinished(1000));
    QProcess second;
    home.start(second);
    QVERIFY(second.waitForFinished(15000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(program.state(), QProcess::Running);
    stop(program);
  }
};

QTEST_GUILESS_MAIN(ProgramTest)
#include "program_test.moc"
