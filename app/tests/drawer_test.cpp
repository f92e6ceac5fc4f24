// The navigation drawer: its header following the settings box, its entries
// and the contact mail link.

#include <QSignalSpy>
#include <QTest>
#include <iostream>
#include <sstream>

#include "app_config.h"
#include "models/settings.h"
#include "start_up.h"
#include "support/accessible_tree.h"
#include "support/app_test_env.h"
#include "widgets/custom_drawer.h"

using namespace quilvo;
using quilvo::testing::AppTestEnvironment;
using quilvo::testing::AppTestWindow;

namespace {

// Waits for the put to finish, so the box holds the record on return. Each call writes under the
// same key and so replaces the record before it. Listeners may react later, which is why callers
// that check a live update poll with QTRY_COMPARE.
void storeSettings(AppTestEnvironment& env, std::optional<std::string> picture, std::string name) {
  env.await(env.settingsBox()->put(brimlo::BoxKey(kSettingsKey),
                                   std::make_shared<AppSettings>(std::move(picture), std::move(name))));
}

/// Captures what is written to std::cerr while it lives.
class CerrCapture {
 public:
  // rdbuf(new) returns the buffer it replaces, so one call both redirects std::cerr and saves what
  // the destructor needs. The destructor body runs before buffer_ is destroyed, so std::cerr never
  // points at a dead buffer.
  CerrCapture() : old_(std::cerr.rdbuf(buffer_.rdbuf())) {}
  ~CerrCapture() { std::cerr.rdbuf(old_); }
  std::string text() const { return buffer_.str(); }

 private:
  // Must stay declared before old_: members are initialised in declaration order, and the
  // initialiser of old_ already uses this stream's buffer.
  std::ostringstream buffer_;
  std::streambuf* old_;
};

}  // namespace

// Qt Test runs each private slot as a test. Those that touch the box or the screen build their own
// AppTestEnvironment and declare it first, so it outlives the drawer or window made from it.
class DrawerTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row feeds one run of headerFromTheSettingsRecord. The rows separate a missing record,
  // which gives the default title, from a record with an empty name, which gives an empty title.
  void headerFromTheSettingsRecord_data() {
    QTest::addColumn<bool>("hasRecord");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("picturePath");  // "-" for null
    QTest::addColumn<QString>("title");
    QTest::addColumn<QUrl>("picture");

    const QUrl builtIn("qrc:/assets/drawer_background.png");
    // With hasRecord false nothing is stored, so the name and path columns of this row are not
    // used.
    QTest::newRow("no record") << false << ""
                               << "-"
                               << "Quilvo (mini)" << builtIn;
    QTest::newRow("empty name stays empty") << true << ""
                                            << "-"
                                            << "" << builtIn;
    QTest::newRow("name, null picture") << true << "Panadería Sol"
                                        << "-"
                                        << "Panadería Sol" << builtIn;
    // The surrounding spaces must survive into the title, and the path names no existing file, so
    // the header may neither trim the name nor check that the picture exists.
    QTest::newRow("name and picture, used as stored") << true << "  Frutas  "
                                                      << "/no/such/foto.png"
                                                      << "  Frutas  " << QUrl::fromLocalFile("/no/such/foto.png");
  }

  void headerFromTheSettingsRecord() {
    QFETCH(bool, hasRecord);
    QFETCH(QString, name);
    QFETCH(QString, picturePath);
    QFETCH(QString, title);
    QFETCH(QUrl, picture);

    AppTestEnvironment env;
    if (hasRecord) {
      // The column type has no null, so "-" stands in for it: "-" is stored as nullopt, while
      // "/no/such/foto.png" is stored as that string.
      storeSettings(env, picturePath == "-" ? std::nullopt : std::optional(picturePath.toStdString()),
                    name.toStdString());
    }
    // Built after the record is stored, and checked without waiting: the header has to be right as
    // soon as the constructor returns.
    BuildModernDrawer drawer;
    QCOMPARE(drawer.headerTitle(), title);
    QCOMPARE(drawer.headerPicture(), picture);
    QCOMPARE(drawer.subtitle(), QString("Sistema de Ventas"));
  }

  void headerFollowsTheSettingsBoxLive() {
    AppTestEnvironment env;
    BuildModernDrawer drawer;
    // Attached before the first write, so that it counts the signals of both the store and the
    // delete below.
    QSignalSpy changed(&drawer, &BuildModernDrawer::headerChanged);

    storeSettings(env, "/fotos/tienda.jpg", "Mi Tienda");
    QTRY_COMPARE(drawer.headerTitle(), QString("Mi Tienda"));
    QCOMPARE(drawer.headerPicture(), QUrl::fromLocalFile("/fotos/tienda.jpg"));

    env.await(env.settingsBox()->deleteKey(brimlo::BoxKey(kSettingsKey)));
    QTRY_COMPARE(drawer.headerTitle(), QString("Quilvo (mini)"));
    QCOMPARE(drawer.headerPicture(), BuildModernDrawer::builtInPicture());
    // One change for the store and one for the delete make two; the lower bound leaves room for
    // extra signals.
    QVERIFY(changed.count() >= 2);
  }

  // Flattens each entry to "title route icon", so a single list comparison covers order, number
  // and content: the first entry becomes "Ventas / attach_money".
  void entriesInOrder() {
    QStringList rows;
    for (const QVariant& e : BuildModernDrawer::entries()) {
      const QVariantMap m = e.toMap();
      rows << m["title"].toString() + " " + m["route"].toString() + " " + m["icon"].toString();
    }
    QCOMPARE(rows,
             (QStringList{"Ventas / attach_money", "Productos /products inventory_2", "Informes /reports insert_chart",
                          "Notificaciones /notifications notifications", "Ajustes /settings settings"}));
  }

  void mailLinkGoesToTheUrlLauncher() {
    AppTestEnvironment env;
    BuildModernDrawer drawer;
    drawer.setPlatform(&env.platform());
    drawer.setMailLink(config::contactMailLink());
    QCOMPARE(config::contactMailLink().toString(), QString("mailto:") + config::kContactEmail);

    env.await(drawer._launchEmail());
    // Comparing the whole vector also proves that the link was launched exactly once.
    QCOMPARE(env.fakes().urlLauncher->launched, std::vector<QUrl>{config::contactMailLink()});

    env.fakes().urlLauncher->opens = false;
    try {
      env.await(drawer._launchEmail());
      // Reached only if await returns normally. A refused launch has to surface from await as a
      // std::runtime_error, whose text is checked below.
      QFAIL("a refused mail link did not fail");
    } catch (const std::runtime_error& e) {
      QCOMPARE(QString(e.what()), "Could not launch mailto:" + QString(config::kContactEmail));
    }
  }

  void drawerOnTheWindow() {
    AppTestEnvironment env;
    storeSettings(env, std::nullopt, "Bazar Luna");
    AppTestWindow window(env);
    QQuickItem* drawer = window.drawerOnCurrentScreen();
    QMetaObject::invokeMethod(drawer, "open");
    // The position runs from 0 to 1 as the drawer slides in. Waiting for 1.0 keeps the click below
    // from aiming at an entry that is still moving.
    QTRY_COMPARE(drawer->property("position").toReal(), 1.0);
    QCOMPARE(window.find("drawerHeaderTitle", drawer)->property("text").toString(), QString("Bazar Luna"));

    // An entry pushes its route on top; the drawer stays open beneath it.
    window.click(window.find("drawerItem:/products", drawer));
    QTRY_VERIFY(window.stackIdle());
    QCOMPARE(window.navigator().currentRoute(), QString("/products"));
    // Depth 2 shows that the route was pushed over the first screen and did not replace it, so the
    // single pop below leads back to the drawer.
    QCOMPARE(window.navigator().depth(), 2);
    QVERIFY(drawer->property("opened").toBool());
    window.navigator().pop();
    QTRY_VERIFY(window.stackIdle());
    QCOMPARE(window.navigator().depth(), 1);
    QVERIFY(drawer->property("opened").toBool());
    QVERIFY(drawer->isVisible());

    // The settings screen saves a new name while the drawer is open.
    storeSettings(env, std::nullopt, "Bazar Sol");
    QTRY_COMPARE(window.find("drawerHeaderTitle", drawer)->property("text").toString(), QString("Bazar Sol"));

    // A mail link the desktop refuses: nothing on screen, the error on the console.
    env.fakes().urlLauncher->opens = false;
    // Installed just before the click, because the comparison below is exact: any other text
    // written to std::cerr while it lives would fail the test.
    CerrCapture cerr;
    window.click(window.find("drawerEmailLink", drawer));
    // The fake records the link even when it refuses to open it, so this proves that the click
    // reached the launcher before the error text is awaited.
    QTRY_COMPARE(env.fakes().urlLauncher->launched.size(), std::size_t{1});
    QTRY_COMPARE(QString::fromStdString(cerr.text()),
                 "Unhandled error: Could not launch mailto:" + QString(config::kContactEmail) + "\n");
    QVERIFY(drawer->property("opened").toBool());

    // A tap beside the panel closes it.
    QTest::mouseClick(&window.window(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(window.window().width() - 20, window.window().height() / 2));
    QTRY_VERIFY(!drawer->property("visible").toBool());
    QVERIFY(!drawer->property("opened").toBool());
  }

  // No entry looks selected: opened with the pointer, no entry shows the
  // focus frame, also back from a screen opened from the drawer; opened from
  // the keyboard, the first entry shows where the keyboard is.
  void noEntryLooksSelected() {
    AppTestEnvironment env;
    AppTestWindow window(env);
    QQuickItem* drawer = window.drawerOnCurrentScreen();
    // Looks up the focus ring inside each entry and returns the names of those showing one.
    // isVisible() is also false under a hidden parent, so an empty list means something only while
    // the drawer is open.
    const auto framedEntries = [&] {
      QStringList framed;
      for (const QVariant& entry : BuildModernDrawer::entries()) {
        const QString name = "drawerItem:" + entry.toMap().value("route").toString();
        if (window.find("focusRing", window.find(name, drawer))->isVisible()) framed << name;
      }
      return framed;
    };
    QQuickItem* menu = window.find("menuButton");
    window.click(menu);
    QTRY_VERIFY(drawer->property("opened").toBool());
    QCOMPARE(framedEntries(), QStringList());
    window.click(window.find("drawerItem:/products", drawer));
    QTRY_VERIFY(window.stackIdle());
    window.navigator().pop();
    QTRY_VERIFY(window.stackIdle());
    QCOMPARE(framedEntries(), QStringList());
    QTest::keyClick(&window.window(), Qt::Key_Escape);
    QTRY_VERIFY(!drawer->property("visible").toBool());

    // Focus goes elsewhere first, so that focusing the menu button is a real change with a
    // keyboard reason even if the button still held focus from the earlier click.
    window.find("exportButton")->forceActiveFocus(Qt::TabFocusReason);
    menu->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&window.window(), Qt::Key_Space);
    QTRY_VERIFY(drawer->property("opened").toBool());
    QCOMPARE(framedEntries(), QStringList{"drawerItem:/"});
  }

  // Without a pointer: a screen reader closes the drawer with the button its
  // scrim reads as, and back from a screen opened from the drawer the
  // keyboard is in the drawer again, so Escape closes it.
  void drawerClosesWithoutAPointer() {
    AppTestEnvironment env;
    AppTestWindow window(env);
    QQuickItem* drawer = window.drawerOnCurrentScreen();
    // Searches the accessible nodes shown at the time of the call and presses the first match
    // through its action interface, with no mouse or key event. The comma expression discards the
    // result of doAction and returns true; false means no such button was found.
    const auto pressClose = [&] {
      for (const auto& node : testing::shownAccessibleNodes(&window.window()))
        if (node.role == QAccessible::Button && node.name == QStringLiteral("Cerrar menú") &&
            node.node->actionInterface())
          return node.node->actionInterface()->doAction(QAccessibleActionInterface::pressAction()), true;
      return false;
    };
    QVERIFY(!pressClose());  // nothing to close while the drawer is shut
    QMetaObject::invokeMethod(drawer, "open");
    QTRY_VERIFY(drawer->property("opened").toBool());
    // The macro can evaluate pressClose more than once, and each call that finds the button
    // presses it, so the action has to bear repeating.
    QTRY_VERIFY(pressClose());
    QTRY_VERIFY(!drawer->property("visible").toBool());

    QMetaObject::invokeMethod(drawer, "open");
    QTRY_VERIFY(drawer->property("opened").toBool());
    window.click(window.find("drawerItem:/products", drawer));
    QTRY_VERIFY(window.stackIdle());
    window.navigator().pop();
    QTRY_VERIFY(window.stackIdle());
    QVERIFY(drawer->property("opened").toBool());
    QQuickItem* focused = window.window().activeFocusItem();
    // isAncestorOf is false for the drawer itself, so focus must be on an item inside it. Key
    // events go to the focused item, which is how the Escape below reaches the drawer.
    QVERIFY(focused && drawer->isAncestorOf(focused));
    QTest::keyClick(&window.window(), Qt::Key_Escape);
    QTRY_VERIFY(!drawer->property("visible").toBool());
  }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// here, after the definition.
QTEST_MAIN(DrawerTest)
#include "drawer_test.moc"
