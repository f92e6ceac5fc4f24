// Routes: the route table of MyApp, pushing and popping screens by name with
// results, in C++ and from QML, and the window that follows the navigator.

#include "navigator.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QSignalSpy>
#include <QTest>

#include "app_types.h"
#include "models/producto.h"
#include "models/sale.h"
#include "start_up.h"
#include "support/app_test_env.h"

using namespace quilvo;
using quilvo::testing::AppTestEnvironment;
using quilvo::testing::AppTestWindow;

namespace {

// These routes cover the cases the navigator has to tell apart: no argument builder, a builder
// that returns a map, a builder that throws, and a QML file that does not exist. The tests that
// use this table run a navigator without a window, so the URLs are compared as values and no
// screen is loaded.
RouteTable testRoutes() {
  RouteTable routes;
  routes["/"] = {"Main.qml", {}, "Inicio"};
  // Wraps the whole argument map under one key, so a test can see that the builder ran and that
  // its result was sent on: {"sale": 7} becomes {"got": {"sale": 7}}.
  routes["/with_args"] = {"Main.qml", [](const QVariantMap& args) { return QVariantMap{{"got", args}}; }, "Args"};
  routes["/failing"] = {"Main.qml", [](const QVariantMap&) -> QVariantMap { throw std::runtime_error("cannot build"); },
                        "X"};
  routes["/missing"] = {"NoSuchScreen.qml", {}, "Sin pantalla"};
  return routes;
}

}  // namespace

// Tests of a bare Navigator read its depth and signals directly, since these change within the
// call. Tests with an AppTestWindow let the QML stack follow the signals and wait for stackIdle()
// before reading it. The class has no fields, so a navigator, environment or window lives no
// longer than its test.
class NavigatorTest : public QObject {
  Q_OBJECT

 private slots:
  void pushAndPopDeliverResultsInOrder() {
    Navigator navigator(testRoutes());
    QSignalSpy pushes(&navigator, &Navigator::pushRequested);
    QSignalSpy pops(&navigator, &Navigator::popRequested);
    // Both spies are already listening, so the later counts of two pushes and two pops also prove
    // that setting the first screen emits neither signal.
    navigator.resetToRoot();
    QCOMPARE(navigator.depth(), 1);

    // The letter in front of each result tells which callback ran, so the vector records both the
    // order of the calls and the values they received.
    std::vector<QString> results;
    navigator.pushRoute("/with_args", {{"sale", 7}},
                        [&](const QVariant& r) { results.push_back("a:" + r.toString()); });
    navigator.pushRoute("/missing", {}, [&](const QVariant& r) { results.push_back("b:" + r.toString()); });
    QCOMPARE(navigator.depth(), 3);
    QCOMPARE(navigator.currentRoute(), QString("/missing"));
    QCOMPARE(pushes.count(), 2);
    // Each recorded push is an argument list: index 0 is the URL of the screen and index 1 the map
    // of its initial properties.
    QCOMPARE(pushes[0][0].toUrl(), QUrl("qrc:/qt/qml/Quilvo/Main.qml"));
    QCOMPARE(pushes[0][1].toMap().value("got").toMap().value("sale").toInt(), 7);
    // A route whose file does not exist shows the placeholder with its title.
    QCOMPARE(pushes[1][0].toUrl(), QUrl("qrc:/qt/qml/Quilvo/PlaceholderScreen.qml"));
    QCOMPARE(pushes[1][1].toMap(), (QVariantMap{{"title", "Sin pantalla"}}));

    // Pops run from the top of the stack. The first closes "/missing" and hands "listo" to its
    // callback, giving "b:listo". The second closes "/with_args" without a value; an invalid
    // QVariant turns into an empty string, giving "a:".
    navigator.pop(QVariant("listo"));
    navigator.pop();
    QCOMPARE(results, (std::vector<QString>{"b:listo", "a:"}));
    QCOMPARE(pops.count(), 2);
    navigator.pop("ignored");  // the first screen stays
    QCOMPARE(navigator.depth(), 1);
    // The signal must stay silent too: a window that followed a third popRequested would no longer
    // match the navigator's depth.
    QCOMPARE(pops.count(), 2);
  }

  // The name lookup and the builder both have to finish before the navigator adds an entry or
  // emits pushRequested. If either failed later, the navigator and the QML stack would disagree
  // about the depth. The builder's own exception reaches the caller with its type intact.
  void failedPushesLeaveTheStackAlone() {
    Navigator navigator(testRoutes());
    navigator.resetToRoot();
    QSignalSpy pushes(&navigator, &Navigator::pushRequested);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, navigator.pushRoute("/nope"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, navigator.pushRoute("/failing"));
    QCOMPARE(navigator.depth(), 1);
    QCOMPARE(pushes.count(), 0);
  }

  void productsRouteLooksTheBoxUpAtEachPush() {
    // The table is made before any environment exists, so the route cannot have captured a box;
    // its builder has to ask for one at push time.
    Navigator navigator(MyApp::routeTable());
    navigator.resetToRoot();
    {
      AppTestEnvironment env;
      // Declared after the environment, the spy is destroyed first and releases the box held in
      // its recorded arguments before the environment goes.
      QSignalSpy pushes(&navigator, &Navigator::pushRequested);
      navigator.pushRoute("/products");
      QCOMPARE(pushes.count(), 1);
      QCOMPARE(pushes[0][1].toMap().value("productsBox").value<BoxPtr>(), env.productsBox());
      // Brings the depth back to 1 while the box is open, so the last check of this test speaks
      // for the failed push alone.
      navigator.pop();
    }
    // The environment closed the boxes: the route fails with the root's error.
    try {
      navigator.pushRoute("/products");
      QFAIL("pushed without an open products box");
    } catch (const brimlo::BrimloError& e) {
      QCOMPARE(std::string(e.what()), std::string("Box not found. Did you forget to call Brimlo.openBox()?"));
    }
    QCOMPARE(navigator.depth(), 1);
  }

  void routeTableNamesEveryScreen() {
    const RouteTable routes = MyApp::routeTable();
    QStringList names;
    for (const auto& [name, route] : routes) names << name;
    // The comparison follows the table's iteration order, which is alphabetical here; a new route
    // must be added to this list at its sorted place.
    QCOMPARE(names, (QStringList{"/", "/cart", "/edit_sale", "/notifications", "/products", "/reports", "/settings"}));
    QCOMPARE(routes.at("/").qmlFile, QString("SalesScreen.qml"));
    // The builder puts the caller's arguments under a single "routeArguments" property, so
    // {"sale": 3} becomes {"routeArguments": {"sale": 3}}.
    QCOMPARE(routes.at("/edit_sale").build({{"sale", 3}}), (QVariantMap{{"routeArguments", QVariantMap{{"sale", 3}}}}));
  }

  void windowFollowsPushesFromQml() {
    AppTestEnvironment env;
    AppTestWindow window(env);
    QCOMPARE(window.window().title(), QString("Quilvo Ventas"));
    QObject* stack = window.find("screenStack");
    QCOMPARE(stack->property("depth").toInt(), 1);

    QQmlComponent component(&window.engine());
    // The result starts as "none" so that a callback run without a value can be told from one that
    // did not run: the first sets the property to undefined, which C++ reads as an invalid
    // QVariant.
    component.setData(R"(
        import QtQml
        import Quilvo
        QtObject {
            property var result: "none"
            property string error
            function open(route) {
                try { MyApp.navigator.push(route, {}, function(r) { result = r }) }
                catch (e) { error = e.message }
            }
        })",
                      QUrl("qrc:/tests/caller.qml"));
    // Created in the window's own engine, the object reaches through MyApp the same navigator that
    // the window follows.
    std::unique_ptr<QObject> caller(component.create(window.engine().rootContext()));
    QVERIFY2(caller, qPrintable(component.errorString()));

    // Untyped parameters of a QML function appear to C++ as QVariant, so the route name has to be
    // passed as one for invokeMethod to find the function.
    QMetaObject::invokeMethod(caller.get(), "open", Q_ARG(QVariant, "/settings"));
    QTRY_VERIFY(window.stackIdle());
    QCOMPARE(stack->property("depth").toInt(), 2);
    QCOMPARE(window.navigator().currentRoute(), QString("/settings"));
    QCOMPARE(window.currentScreen()->property("title").toString(), QString("Ajustes"));

    window.click(window.find("backButton", window.currentScreen()));  // the placeholder's back arrow
    QTRY_VERIFY(window.stackIdle());
    QCOMPARE(stack->property("depth").toInt(), 1);
    QVERIFY(!caller->property("result").isValid());  // popped without a result

    QMetaObject::invokeMethod(caller.get(), "open", Q_ARG(QVariant, "/notifications"));
    QTRY_VERIFY(window.stackIdle());
    // A pop made in C++ must also reach the JavaScript callback that was given with the push.
    window.navigator().pop(QVariant(42));
    QTRY_VERIFY(window.stackIdle());
    QCOMPARE(caller->property("result").toInt(), 42);
    QCOMPARE(stack->property("depth").toInt(), 1);

    QMetaObject::invokeMethod(caller.get(), "open", Q_ARG(QVariant, "/nope"));
    // No waiting is needed: the error is thrown inside push() and caught in open() before
    // invokeMethod returns.
    QCOMPARE(caller->property("error").toString(), QString("Unknown route: /nope"));
    QCOMPARE(stack->property("depth").toInt(), 1);

    // Two pushes without a wait between them, so the stack has to accept the second while the
    // first may still be moving in. The reset then has to bring both the navigator and the stack
    // from depth 3 to 1.
    window.navigator().pushRoute("/cart");
    window.navigator().pushRoute("/settings");
    QTRY_VERIFY(window.stackIdle());
    window.navigator().resetToRoot();
    QTRY_VERIFY(window.stackIdle());
    QCOMPARE(stack->property("depth").toInt(), 1);
    QCOMPARE(window.navigator().depth(), 1);
  }

  // Follows one record through a QML property, a JavaScript object, the pushRequested arguments
  // and the new screen's property. Shared pointers compare by address, so an equal copy made at
  // any of these steps would fail the test.
  void recordsTravelThroughPushesFromQml() {
    AppTestEnvironment env;
    AppTestWindow window(env);
    auto sale = Sale::create(std::vector<SaleItem>{SaleItem("Pan", 1.5, 0.5, 2)},
                             brimlo::DateTime::local(2024, 3, 5, 10), "id-1", "");
    QQmlComponent component(&window.engine());
    component.setData(R"(
        import QtQml
        import Quilvo
        QtObject {
            property var record
            function edit() { MyApp.navigator.push("/edit_sale", { "sale": record }) }
        })",
                      QUrl("qrc:/tests/editor.qml"));
    std::unique_ptr<QObject> caller(component.create(window.engine().rootContext()));
    QVERIFY2(caller, qPrintable(component.errorString()));
    caller->setProperty("record", recordToVariant(sale));

    QSignalSpy pushes(&window.navigator(), &Navigator::pushRequested);
    QMetaObject::invokeMethod(caller.get(), "edit");
    QCOMPARE(pushes.count(), 1);
    const QVariant carried = pushes[0][1].toMap().value("routeArguments").toMap().value("sale");
    QCOMPARE(recordFromVariant<Sale>(carried), sale);  // the very same object
    QTRY_VERIFY(window.stackIdle());
    QCOMPARE(recordFromVariant<Sale>(window.currentScreen()->property("routeArguments").toMap().value("sale")), sale);
  }

  // The message is shown while "/settings" is on top and read after that screen was popped; a bar
  // owned by the screen would be gone by then. Visibility is checked as well because a hidden bar
  // could still hold the text.
  void messageBarBelongsToTheWindow() {
    AppTestEnvironment env;
    AppTestWindow window(env);
    window.navigator().pushRoute("/settings");
    QTRY_VERIFY(window.stackIdle());
    window.app().showMessage("Configuración guardada exitosamente", "success");
    window.navigator().pop();
    QTRY_VERIFY(window.stackIdle());
    QCOMPARE(window.find("messageBarText")->property("text").toString(),
             QString("Configuración guardada exitosamente"));
    QVERIFY(window.find("messageBarPanel")->isVisible());
  }

  void spanishToolkitTexts() {
    AppTestEnvironment env(false);
    MyApp app(env.platform());
    QCOMPARE(app.applyApplicationSettings(*QCoreApplication::instance()), 2);
    // A default QLocale reads the process-wide locale, and translate() asks the translators
    // installed on the application, so these checks see what the call changed outside the app
    // object.
    QCOMPARE(QLocale().name(), QString("es_ES"));
    QCOMPARE(QLocale().standaloneMonthName(3), QString("marzo"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Cancelar"));
  }
};

// The class with Q_OBJECT sits in a source file, so the moc output has to be included below for
// its slots to be known to Qt Test.
QTEST_MAIN(NavigatorTest)
#include "navigator_test.moc"
