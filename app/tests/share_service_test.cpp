// The desktop share facility: a private session bus started here, with a
// stand-in for the file manager's freedesktop interface, shows that the file
// is handed to ShowItems, and that without a file manager on the bus, or when
// it refuses, the file's folder is opened instead; with nothing to show it,
// the share is done all the same.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/qt_event_loop.h"
#include "platform/qt_platform.h"

#ifdef QUILVO_HAS_DBUS
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#endif

namespace {

#ifdef QUILVO_HAS_DBUS
// What a file manager offers on the session bus.
class FakeFileManager : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
 public:
  // One entry per call, in call order, each holding the whole URI list, so the size doubles as a
  // call count. A refused call is listed too.
  QList<QStringList> shown;
  // Read again on every call, so a test can switch from success to refusal while the object stays
  // registered.
  bool refuse = false;
 public slots:
  // The slot's name and its two parameter types, a string list and a string, form the method a
  // caller sees on the bus, so changing any of them makes the call miss.
  void ShowItems(const QStringList& uris, const QString& startupId) {
    Q_UNUSED(startupId);
    shown << uris;
    // Sending the error takes the place of the normal empty reply, so the caller gets a single
    // answer.
    if (refuse) sendErrorReply(QDBusError::Failed, "cannot show");
  }
};
#endif

}  // namespace

class ShareServiceTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
#ifndef QUILVO_HAS_DBUS
    QSKIP("this platform has no D-Bus");
#else
    bus_.setProgram("dbus-daemon");
    // Without forking, the daemon stays the child that bus_ can later terminate; the address goes
    // to descriptor 1, the output read below.
    bus_.setArguments({"--session", "--nofork", "--print-address=1"});
    bus_.start();
    if (!bus_.waitForStarted(10000)) QSKIP("dbus-daemon cannot be started");
    // Waits for a complete line, so readLine cannot return half an address.
    QTRY_VERIFY_WITH_TIMEOUT(bus_.canReadLine(), 10000);
    address_ = QString::fromUtf8(bus_.readLine()).trimmed();
    // Has to come before the first use of sessionBus(), since Qt connects once and keeps that
    // connection.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
    QVERIFY(QDBusConnection::sessionBus().isConnected());
#endif
    QVERIFY(dir_.isValid());
    // The spaces and the ñ make the encoding matter: a space has to reach the file manager as %20.
    file_ = dir_.filePath("ventas export ñ.csv");
    QFile f(file_);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("Fecha");
  }

  void cleanupTestCase() {
    // A daemon that was never started leaves nothing to stop. terminate only asks, hence the wait
    // of up to five seconds.
    if (bus_.state() != QProcess::NotRunning) {
      bus_.terminate();
      bus_.waitForFinished(5000);
    }
  }

#ifdef QUILVO_HAS_DBUS
  void fileManagerShowsTheFile() {
    // A second, named connection makes the fake a separate client on the bus, apart from the
    // process's own session connection.
    QDBusConnection manager = QDBusConnection::connectToBus(address_, "fileManager");
    QVERIFY(manager.isConnected());
    FakeFileManager fake;
    // The object goes up before the service name, so whoever sees the name finds an object that
    // answers. ExportAllSlots is needed because ShowItems is not marked scriptable.
    QVERIFY(manager.registerObject("/org/freedesktop/FileManager1", &fake, QDBusConnection::ExportAllSlots));
    QVERIFY(manager.registerService("org.freedesktop.FileManager1"));
    QList<QUrl> folders;
    quilvo::QtShareService share([&](const QUrl& folder) {
      folders << folder;
      return true;
    });
    quilvo::waitFor(share.shareFiles({file_}, "Exportacion de Ventas"));
    QCOMPARE(fake.shown.size(), 1);
    QCOMPARE(fake.shown[0], QStringList{QUrl::fromLocalFile(file_).toString(QUrl::FullyEncoded)});
    QVERIFY(folders.isEmpty());

    // A file manager that answers with an error: the folder opens instead.
    fake.refuse = true;
    quilvo::waitFor(share.shareFiles({file_}, "Exportacion de Ventas"));
    // The count rises to 2, which shows that the refusing manager was asked before the folder was
    // opened.
    QCOMPARE(fake.shown.size(), 2);
    QCOMPARE(folders, QList<QUrl>{QUrl::fromLocalFile(dir_.path())});
    // Frees the path, the name and the connection, so the next test meets a bus without a file
    // manager.
    manager.unregisterObject("/org/freedesktop/FileManager1");
    manager.unregisterService("org.freedesktop.FileManager1");
    QDBusConnection::disconnectFromBus("fileManager");
  }
#endif

  void withoutFileManagerTheFolderOpens() {
    QList<QUrl> folders;
    quilvo::QtShareService share([&](const QUrl& folder) {
      folders << folder;
      return true;
    });
    quilvo::waitFor(share.shareFiles({file_}, "Exportacion de Ventas"));
    QCOMPARE(folders, QList<QUrl>{QUrl::fromLocalFile(dir_.path())});
  }

  // A bare X display: no file manager on the bus and no launcher for the
  // folder. The file is written all the same, so the share is done.
  void finishesWhenNothingCanShow() {
    int asked = 0;
    quilvo::QtShareService share([&](const QUrl&) {
      ++asked;
      return false;
    });
    quilvo::waitFor(share.shareFiles({file_}, "Exportacion de Ventas"));
    QCOMPARE(asked, 1);
  }

  void failsWithoutTheFile() {
    quilvo::QtShareService share([](const QUrl&) { return true; });
    auto missing = share.shareFiles({dir_.filePath("no such file.csv")}, "Exportacion de Ventas");
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, quilvo::waitFor(missing));
    auto none = share.shareFiles({}, "Exportacion de Ventas");
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, quilvo::waitFor(none));
  }

 private:
  quilvo::QtEventLoop loop_;
  // Refers to loop_, so it has to be declared after it: built later and destroyed earlier.
  brimlo::ScopedCurrentLoop scope_{loop_};
  QProcess bus_;
  QString address_;
  QTemporaryDir dir_;
  QString file_;
};

QTEST_MAIN(ShareServiceTest)
#include "share_service_test.moc"
