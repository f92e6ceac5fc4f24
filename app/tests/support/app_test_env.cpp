/*
 * Sets up the application for a test in two layers. The environment points the process-wide
 * Brimlo() at a temporary directory and opens the boxes; the window then runs MyApp and Main.qml
 * on the environment's platform, so it must be built after the environment and go before it. Both
 * constructors return only once their part is ready, and throw when it can't be.
 */
#include "support/app_test_env.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QTest>
#include <stdexcept>

#include "brimlo/backend/vm/backend_manager.h"
#include "models/producto.h"
#include "models/sale.h"
#include "models/settings.h"
#include "start_up.h"

namespace quilvo::testing {

AppTestEnvironment::AppTestEnvironment(bool openBoxes) : scope_(loop_), fakes_(dir_.path().toStdString()) {
  if (!dir_.isValid()) throw std::runtime_error("Cannot create a temporary directory");
  if (openBoxes) await(reopenDatabase(brimlo::Brimlo(), platform()));
}

// Delegates without opening boxes, so that the factory is in place before the first one opens. The
// delegated constructor has completed by then, so the destructor runs and removes the factory even
// if the opening below throws.
AppTestEnvironment::AppTestEnvironment(brimlo::FileSystem& boxFiles) : AppTestEnvironment(false) {
  ownBoxFiles_ = true;
  brimlo::Brimlo().setBackendManagerFactory(
      [&boxFiles] { return std::make_shared<brimlo::BackendManager>(boxFiles, brimlo::Brimlo().durable()); });
  await(reopenDatabase(brimlo::Brimlo(), platform()));
}

AppTestEnvironment::~AppTestEnvironment() {
  try {
    await(brimlo::Brimlo().close());
  } catch (const std::exception& e) {
    // Only a warning, since an exception leaving a destructor would end the program.
    qWarning("Closing the boxes failed: %s", e.what());
  }
  if (ownBoxFiles_) {
    // The next environment's boxes go to the disk again, not to `boxFiles`.
    brimlo::Brimlo().setBackendManagerFactory(nullptr);
    brimlo::Brimlo().init(std::nullopt);
  }
}

void AppTestEnvironment::reopenBoxes() {
  await(brimlo::Brimlo().close());
  await(reopenDatabase(brimlo::Brimlo(), platform()));
}

std::shared_ptr<brimlo::BoxImpl> AppTestEnvironment::settingsBox() const {
  return brimlo::Brimlo().box<AppSettings>(kSettingsBox);
}
std::shared_ptr<brimlo::BoxImpl> AppTestEnvironment::productsBox() const {
  return brimlo::Brimlo().box<Product>(kProductsBox);
}
std::shared_ptr<brimlo::BoxImpl> AppTestEnvironment::salesBox() const { return brimlo::Brimlo().box<Sale>(kSalesBox); }

void AppTestEnvironment::runPendingTasks() {
  // Events run first because they may queue engine tasks; qWaitFor returns at once, without
  // running any, when its condition already holds.
  QCoreApplication::processEvents();
  if (!QTest::qWaitFor([this] { return loop_.pending() == 0; }))
    throw std::runtime_error("The engine's tasks did not run");
}

AppTestWindow::AppTestWindow(AppTestEnvironment& env, const std::function<void(MyApp&)>& beforeShow)
    : app_(std::make_unique<MyApp>(env.platform())), engine_(std::make_unique<QQmlApplicationEngine>()) {
  app_->applyApplicationSettings(*QCoreApplication::instance());
  // Comes before show(), so what the callback sets on MyApp is there when the QML loads.
  if (beforeShow) beforeShow(*app_);
  if (!app_->show(*engine_)) throw std::runtime_error("Main.qml did not load");
  window_ = qobject_cast<QQuickWindow*>(engine_->rootObjects().first());
  if (!window_) throw std::runtime_error("Main.qml is not a window");
  if (!QTest::qWaitForWindowExposed(window_)) throw std::runtime_error("The window was not exposed");
  if (!QTest::qWaitFor([this] { return currentScreen() && stackIdle(); }))
    throw std::runtime_error("The first screen did not show");
}

AppTestWindow::~AppTestWindow() {
  // The engine goes first, taking the window and its QML objects with it while MyApp still exists.
  engine_.reset();
  app_.reset();
}

QQuickItem* AppTestWindow::currentScreen() const {
  QQuickItem* stack = find("screenStack");
  return stack ? stack->property("currentItem").value<QQuickItem*>() : nullptr;
}

// Searches depth first through the visual children, the starting item included, so with duplicate
// names the first in that order wins.
QQuickItem* AppTestWindow::find(const QString& objectName, QQuickItem* root) const {
  QQuickItem* start = root ? root : window_->contentItem();
  if (start->objectName() == objectName) return start;
  for (QQuickItem* child : start->childItems()) {
    if (QQuickItem* hit = find(objectName, child)) return hit;
  }
  return nullptr;
}

QQuickItem* AppTestWindow::drawerOnCurrentScreen() {
  QQuickItem* screen = currentScreen();
  if (!screen) throw std::runtime_error("No screen is showing");
  if (QQuickItem* drawer = find("customDrawer", screen)) return drawer;
  QQmlComponent component(engine_.get());
  component.setData("import Quilvo\nCustomDrawer { mailLink: MyApp.contactMailLink }", QUrl("qrc:/tests/drawer.qml"));
  auto* drawer = qobject_cast<QQuickItem*>(component.create(engine_->rootContext()));
  if (!drawer) throw std::runtime_error("CustomDrawer did not load: " + component.errorString().toStdString());
  // The QObject parent deletes the drawer along with the screen; the visual parent is what makes
  // it part of the scene.
  drawer->setParent(screen);
  drawer->setParentItem(screen);
  return drawer;
}

void AppTestWindow::click(QQuickItem* item) {
  if (!item) throw std::invalid_argument("click: no item");
  // The click is sent to the window, so the centre is mapped from the item's own coordinates: a
  // 100 by 40 item is clicked at its point (50, 20), wherever it is drawn.
  const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
  QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

bool AppTestWindow::stackIdle() const {
  QQuickItem* stack = find("screenStack");
  // A stack that is not there counts as not idle, so waits on this go on until it exists.
  return stack && !stack->property("busy").toBool();
}

void AppTestWindow::settle(int ms) { QTest::qWait(ms); }

}  // namespace quilvo::testing
