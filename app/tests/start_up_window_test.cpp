// What a user meets at start-up: one program per documents directory, a
// second start raising the running window, and the Spanish error window of a
// failed start-up.

#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "my_app.h"
#include "platform/single_instance.h"
#include "screens/start_up_error.h"
#include "support/app_test_env.h"

using quilvo::SingleInstance;
using quilvo::StartUpError;
using quilvo::StartUpProgress;
using quilvo::testing::AppTestEnvironment;
using quilvo::testing::AppTestWindow;

namespace {

// Searches all descendants by objectName, so the names used in the tests have to match those set
// in the window's QML. Gives null when no item has the name.
QQuickItem* findIn(QQuickWindow* window, const QString& name) { return window->findChild<QQuickItem*>(name); }

}  // namespace

// The first tests play two program starts within one process: one SingleInstance listens, another
// built for the same directory hands over to it. The later ones take a StartUpError from its
// texts, checked alone, to the window that shows them.
class StartUpWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void oneProgramPerDocumentsDirectory() {
    QTemporaryDir dir;
    QTemporaryDir otherDir;
    // Two spellings of one directory have to give the same server name, or a second start would
    // miss the running program.
    QCOMPARE(SingleInstance::serverNameFor(dir.path() + "/./"), SingleInstance::serverNameFor(dir.path()));
    QVERIFY(SingleInstance::serverNameFor(dir.path()) != SingleInstance::serverNameFor(otherDir.path()));

    SingleInstance running(dir.path());
    QVERIFY(!running.handOverToRunning());  // nobody there yet
    // Same order as at start-up: first look for a running program, and listen only when there is
    // none.
    QVERIFY(running.listen());
    // Attached before the second start, since a spy records only signals sent after its creation.
    QSignalSpy raised(&running, &SingleInstance::raiseRequested);

    SingleInstance later(dir.path());
    QVERIFY(later.handOverToRunning());
    // The hand-over reaches running through the event loop, so the signal may come after
    // handOverToRunning has returned; the macro keeps the loop turning meanwhile.
    QTRY_COMPARE(raised.count(), 1);
    QVERIFY(!SingleInstance(otherDir.path()).handOverToRunning());
    // Still 1: the start in the other directory did not reach this instance.
    QCOMPARE(raised.count(), 1);
  }

#ifndef Q_OS_WIN
  // A crashed program leaves its socket file behind; the next start takes over.
  void leftoverSocketIsReplaced() {
    QTemporaryDir dir;
    SingleInstance instance(dir.path());
    // On Unix, a local server with a plain name has its socket file in the temporary directory, so
    // an ordinary file of that name can play the leftover.
    QFile leftover(QDir(QDir::tempPath()).filePath(instance.serverName()));
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    // The file exists but nobody answers behind it, which has to count as no running program.
    QVERIFY(!instance.handOverToRunning());
    QVERIFY(instance.listen());
    // Shows that the new server can really be reached, beyond listen having reported success.
    QVERIFY(SingleInstance(dir.path()).handOverToRunning());
  }
#endif

  void secondStartRaisesTheWindow() {
    AppTestEnvironment env;
    AppTestWindow window(env);
    SingleInstance running(env.documentsDir());
    QVERIFY(running.listen());
    // The lambda refers to window, which is declared before running and so outlives the
    // connection.
    connect(&running, &SingleInstance::raiseRequested, [&window] { quilvo::raiseWindow(window.window()); });
    window.window().setWindowStates(Qt::WindowMinimized);
    // Makes sure the window really is minimized; otherwise the check after the hand-over would
    // pass without anything having been raised.
    QVERIFY(window.window().windowStates() & Qt::WindowMinimized);

    QVERIFY(SingleInstance(env.documentsDir()).handOverToRunning());
    QTRY_VERIFY(!(window.window().windowStates() & Qt::WindowMinimized));
    QVERIFY(window.window().isVisible());
    // Focus is granted by the window system some time after the request, so this waits instead of
    // comparing at once.
    QTRY_COMPARE(QGuiApplication::focusWindow(), &window.window());
  }

  // The first two columns say how far start-up had got, the last two what the error should then
  // show. With no directory the path is empty, with a directory but no box it is the folder, and
  // with the box "sales" it is sales.brimlo inside that folder.
  void errorTexts_data() {
    QTest::addColumn<QString>("documents");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    // The progress carries forward slashes, while the path shown to the user has the platform's
    // own separators, so the expected value is converted.
    const QString docs = QDir::toNativeSeparators("/home/tienda/Documentos");
    QTest::newRow("no documents directory") << ""
                                            << ""
                                            << ""
                                            << "No se encontró la carpeta de documentos, donde se guardan los datos.";
    QTest::newRow("before any box") << "/home/tienda/Documentos"
                                    << "" << docs << "No se pudieron preparar los datos en la carpeta:";
    QTest::newRow("a box") << "/home/tienda/Documentos"
                           << "sales" << QDir::toNativeSeparators("/home/tienda/Documentos/sales.brimlo")
                           << "No se pudo leer el archivo de datos:";
  }
  void errorTexts() {
    QFETCH(QString, documents);
    QFETCH(QString, box);
    QFETCH(QString, file);
    QFETCH(QString, message);
    StartUpError failure(StartUpProgress{documents.toStdString(), box.toStdString()}, "lock failed");
    QCOMPARE(failure.heading(), QStringLiteral("No se pudo abrir Quilvo Ventas"));
    QCOMPARE(failure.filePath(), file);
    QCOMPARE(failure.message(), message);
    QCOMPARE(failure.detail(), QStringLiteral("Detalle: lock failed"));
    // The row without a documents directory has no path to back up or verify, so the advice is
    // checked only for the other two.
    if (!file.isEmpty()) {
      QVERIFY(failure.advice().contains("copia de seguridad"));
      QVERIFY(failure.advice().contains("«brimlo verify»"));
    }
  }

  void errorWindowNamesTheFileAndClosesFromTheKeyboard_data() {
    QTest::addColumn<int>("key");
    // The column holds plain ints, so the key is cast here and cast back for keyClick.
    QTest::newRow("Esc") << int(Qt::Key_Escape);
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
  }
  void errorWindowNamesTheFileAndClosesFromTheKeyboard() {
    QFETCH(int, key);
    AppTestEnvironment env(false);
    quilvo::MyApp app(env.platform());
    app.applyApplicationSettings(*QCoreApplication::instance());
    StartUpError failure(StartUpProgress{"/home/tienda/Documentos", "sales"}, "Cannot read, unknown typeId: 13.");
    // Declared last of these objects, so the engine and its window go before app and failure do.
    QQmlApplicationEngine engine;
    QVERIFY(app.showStartUpError(engine, failure));
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    QVERIFY(window);
    // The window has to be on screen before it can take focus and keys.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->title(), QStringLiteral("Quilvo Ventas"));
    QCOMPARE(findIn(window, "errorFile")->property("text").toString(), failure.filePath());
    QCOMPARE(findIn(window, "errorDetail")->property("text").toString(),
             QStringLiteral("Detalle: Cannot read, unknown typeId: 13."));
    QQuickItem* close = findIn(window, "closeButton");
    // Keys go to the item with active focus, so the click waits until the button has it. This also
    // shows that the user can close the window without first pressing Tab or using the mouse.
    QTRY_VERIFY(close->hasActiveFocus());
    QTest::keyClick(window, Qt::Key(key));
    // Closing may take a few turns of the event loop after the key, hence the retry.
    QTRY_VERIFY(!window->isVisible());
  }
};

// These tests show real windows, so they need the main that creates a GUI application.
QTEST_MAIN(StartUpWindowTest)
#include "start_up_window_test.moc"
