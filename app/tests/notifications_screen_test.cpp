// The news screen against a real HTTP server on 127.0.0.1 started here: the
// answers that count as news and those that do not, a server that never
// answers, the formatted document in the real QML, selection, and a link
// that opens nothing when clicked.

#include "screens/notifications_screen.h"

#include <QDesktopServices>
#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QtTest>

#include "platform/news_download.h"
#include "support/app_test_env.h"
#include "support/screen_fixtures.h"
#include "support/tiny_http_server.h"

using quilvo::testing::AppTestEnvironment;
using quilvo::testing::AppTestWindow;
using quilvo::testing::item;
using quilvo::testing::TinyHttpServer;

namespace {

// The text expected whenever the answer is not a 200 with a non-empty body in valid UTF-8.
const QString kNoNews = QStringLiteral("No hay novedades aún");

// The heading, the second list entry, the table, the link and the struck-out word are each looked
// for in the screen test, so a change here has to be made there too. The accents make the decoding
// count.
const QByteArray kDocument =
    "# Novedades de diciembre\n"
    "\n"
    "- Exportación a CSV más rápida\n"
    "- Edición de ventas\n"
    "\n"
    "| Mes | Ventas |\n"
    "|-----|--------|\n"
    "| enero | 12 |\n"
    "\n"
    "Más en [nuestro sitio](https://quilvoventas.example/novedades) y ~~nada~~ más.\n";

/// Catches every URL handed to the desktop while it lives.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  // The handler is called by the name of its slot, so "open" must stay a slot taking one QUrl.
  // While it is set, openUrl() for these schemes comes here instead of starting a program.
  UrlCatcher() {
    for (const char* scheme : {"http", "https", "mailto", "file"})
      QDesktopServices::setUrlHandler(scheme, this, "open");
  }
  // Handlers are global to the process; the scheme list must match the constructor's so that none
  // stays redirected after the test.
  ~UrlCatcher() override {
    for (const char* scheme : {"http", "https", "mailto", "file"}) QDesktopServices::unsetUrlHandler(scheme);
  }
  QList<QUrl> opened;
 public slots:
  void open(const QUrl& url) { opened << url; }
};

// Waits for the asynchronous download to finish and returns its text. The outer limit of 20000 is
// far above the 5000 and 300 used as time-outs, so the download's own limit is the one that ends a
// silent request.
QString download(const QUrl& url, int timeoutMs = 5000) {
  return quilvo::waitFor(quilvo::getUpdates(url, timeoutMs), 20000);
}

}  // namespace

// The tests without a window call download() and compare the text; those with one point the app at
// the local server before pushing the route. Each test starts its own server, so the recorded
// requests are its own.
class NotificationsScreenTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row pairs the raw bytes of a whole HTTP answer with the text the download must give.
  void answers_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("text");
    QTest::newRow("200 with a document") << TinyHttpServer::response(200, "OK", kDocument)
                                         << QString::fromUtf8(kDocument);
    QTest::newRow("200 with accents") << TinyHttpServer::response(200, "OK", "Año nuevo: ñandú, café, acción")
                                      << QStringLiteral("Año nuevo: ñandú, café, acción");
    // The error answers carry a body on purpose: it must be ignored because of the status, not
    // because it is empty.
    QTest::newRow("404") << TinyHttpServer::response(404, "Not Found", "# not here") << kNoNews;
    QTest::newRow("500") << TinyHttpServer::response(500, "Internal Server Error", "oops") << kNoNews;
    QTest::newRow("204") << QByteArray("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n") << kNoNews;
    QTest::newRow("200 with an empty body") << TinyHttpServer::response(200, "OK", "") << kNoNews;
    // The byte E9 is not followed by the bytes it calls for, and FF and FE do not occur in UTF-8.
    // The whole answer is dropped; its readable start is not shown.
    QTest::newRow("200 with invalid UTF-8") << TinyHttpServer::response(200, "OK", "caf\xe9 \xff\xfe") << kNoNews;
    // C3 opens a two-byte character and the body ends there. This error shows only at the end of
    // the input, so a decoder that merely waits for more bytes would miss it.
    QTest::newRow("200 with a truncated UTF-8 sequence") << TinyHttpServer::response(200, "OK", "ñand\xc3") << kNoNews;
  }
  void answers() {
    QFETCH(QByteArray, answer);
    QFETCH(QString, text);
    AppTestEnvironment env(/*openBoxes=*/false);
    TinyHttpServer server;
    server.answer = answer;
    QCOMPARE(download(server.url()), text);
    // A failed answer must not lead to a second request.
    QCOMPARE(server.requests.size(), 1);
    QVERIFY(server.requests[0].startsWith("GET /novedades.md HTTP/1.1\r\n"));
  }

  void closedPortGivesNoNews() {
    AppTestEnvironment env(/*openBoxes=*/false);
    QUrl url;
    {
      TinyHttpServer server;
      // The URL outlives the server, so it names a port that was in use a moment ago and on which
      // nothing answers now.
      url = server.url();
    }
    QCOMPARE(download(url), kNoNews);
  }

  // A server that takes the request and never answers: the time-out ends it.
  void silentServerTimesOut() {
    AppTestEnvironment env(/*openBoxes=*/false);
    TinyHttpServer server;
    server.silent = true;
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(download(server.url(), 300), kNoNews);
    // Shows that the request did arrive, so the fallback text came from the time-out and not from
    // a refused connection.
    QCOMPARE(server.requests.size(), 1);
    // A loose bound for slow machines, yet below the 20000 that download() would wait if the 300
    // ms limit were ignored.
    QVERIFY(timer.elapsed() < 10000);
  }

  // The real screen: spinner, then the document formatted in its card;
  // selectable; a click on the link opens nothing.
  void screenShowsTheFormattedDocument() {
    AppTestEnvironment env;
    TinyHttpServer server;
    server.answer = TinyHttpServer::response(200, "OK", kDocument);
    UrlCatcher catcher;
    AppTestWindow window(env);
    // Has to come before the push, because opening the screen starts the download.
    window.app().setNewsUrl(server.url());
    window.navigator().pushRoute("/notifications");
    QVERIFY(waitForRoute(window, "/notifications"));
    QQuickItem* screen = window.currentScreen();
    QCOMPARE(screen->objectName(), QStringLiteral("notificationsScreen"));
    auto* state = screen->property("state").value<quilvo::NotificationsScreenState*>();
    QVERIFY(state);
    QTRY_VERIFY(!state->loading());
    QVERIFY(!item(window, "newsSpinner", screen)->isVisible());
    QVERIFY(item(window, "newsCard", screen)->isVisible());

    QQuickItem* text = item(window, "newsText", screen);
    // Reaching the QTextDocument behind the QML item lets the test check block and character
    // formats instead of pixels.
    QTextDocument* document = text->property("textDocument").value<QQuickTextDocument*>()->textDocument();
    const QString plain = document->toPlainText();
    QVERIFY2(plain.contains(QStringLiteral("Novedades de diciembre")), qPrintable(plain));
    // Leftover markers would mean that the Markdown source is shown as plain text.
    QVERIFY(!plain.contains(QLatin1Char('#')));
    QVERIFY(!plain.contains(QLatin1Char('|')));
    QVERIFY(!plain.contains(QStringLiteral("~~")));
    QVERIFY(plain.contains(QStringLiteral("Exportación a CSV más rápida")));
    bool heading = false, list = false, link = false, strike = false;
    // Each flag is gathered with |= over all blocks, since one match anywhere is enough. A
    // fragment is a run of text with one format, so the struck-out "nada" comes as a fragment of
    // its own.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
      heading |= block.blockFormat().headingLevel() == 1 && block.text() == QStringLiteral("Novedades de diciembre");
      list |= block.textList() != nullptr && block.text() == QStringLiteral("Edición de ventas");
      for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
        const QTextCharFormat format = fragment.fragment().charFormat();
        link |= format.isAnchor() && format.anchorHref() == QStringLiteral("https://quilvoventas.example/novedades");
        strike |= format.fontStrikeOut() && fragment.fragment().text() == QStringLiteral("nada");
      }
    }
    QVERIFY(heading);
    QVERIFY(list);
    QVERIFY(link);
    QVERIFY(strike);
    bool table = false;
    // A table is a child frame of the root frame, so it is looked for there and not among the
    // blocks.
    for (QTextFrame* frame : document->rootFrame()->childFrames()) table |= qobject_cast<QTextTable*>(frame) != nullptr;
    QVERIFY(table);

    // Find the link on screen and click it: nothing is opened.
    QPointF linkPoint(-1, -1);
    // Probes the text every 4 units in both directions. The break leaves just the inner loop; the
    // outer one stops because linkPoint.x() is no longer negative.
    for (qreal y = 0; y < text->height() && linkPoint.x() < 0; y += 4)
      for (qreal x = 0; x < text->width(); x += 4) {
        QString href;
        QMetaObject::invokeMethod(text, "linkAt", Q_RETURN_ARG(QString, href), Q_ARG(qreal, x), Q_ARG(qreal, y));
        if (!href.isEmpty()) {
          // The first hit may lie on the very edge of the link, so the click goes half a step
          // further in: a hit at (40, 160) is clicked at (42, 162).
          linkPoint = QPointF(x + 2, y + 2);
          break;
        }
      }
    QVERIFY(linkPoint.x() >= 0);
    QTest::mouseClick(&window.window(), Qt::LeftButton, Qt::NoModifier, text->mapToScene(linkPoint).toPoint());
    // Lets work queued by the click run first, so that a late attempt to open the link would be
    // recorded before the checks.
    env.runPendingTasks();
    // A link could leave through Qt's desktop services or through the app's own launcher, so both
    // records must be empty.
    QVERIFY(catcher.opened.isEmpty());
    QVERIFY(env.fakes().urlLauncher->launched.empty());
    QCOMPARE(window.navigator().currentRoute(), QStringLiteral("/notifications"));

    // Selectable with the mouse: a drag over the heading selects text.
    const QPointF from = text->mapToScene(QPointF(20, 28));
    // Selecting needs a move while the button is down, hence three separate events.
    QTest::mousePress(&window.window(), Qt::LeftButton, Qt::NoModifier, from.toPoint());
    QTest::mouseMove(&window.window(), (from + QPointF(200, 0)).toPoint(), 20);
    QTest::mouseRelease(&window.window(), Qt::LeftButton, Qt::NoModifier, (from + QPointF(200, 0)).toPoint(), 20);
    QVERIFY(!text->property("selectedText").toString().isEmpty());
  }

  // Leaving while the download runs drops its answer without harm.
  void leavingWhileLoading() {
    AppTestEnvironment env;
    TinyHttpServer server;
    server.silent = true;
    AppTestWindow window(env);
    window.app().setNewsUrl(server.url());
    window.navigator().pushRoute("/notifications");
    // Waiting for the request makes sure that the download is under way when the screen is popped.
    QTRY_COMPARE(server.requests.size(), 1);
    QVERIFY(item(window, "newsSpinner", window.currentScreen())->isVisible());
    window.navigator().pop();
    QVERIFY(waitForRoute(window, "/"));
  }
};

// The moc output included below serves both classes with Q_OBJECT, UrlCatcher and the test, so it
// has to follow them.
QTEST_MAIN(NotificationsScreenTest)
#include "notifications_screen_test.moc"
