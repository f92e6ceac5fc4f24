// quilvo_screenshots: see screenshots.h for how shots are added and run.

#include "screenshots.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <algorithm>
#include <iostream>
#include <map>
#include <stdexcept>

#include "models/producto.h"
#include "models/sale.h"
#include "models/settings.h"
#include "start_up.h"

namespace quilvo::shots {

namespace {

// A local static is built on first use, so a ShotRegistrar constructed during static
// initialisation in another source finds the map ready whatever the order.
std::map<std::string, ShotFunction>& registry() {
  static std::map<std::string, ShotFunction> shots;  // ordered by name
  return shots;
}

}  // namespace

// A name registered twice keeps the later shot.
ShotRegistrar::ShotRegistrar(const char* name, ShotFunction shot) { registry()[name] = std::move(shot); }

ShotContext::ShotContext(testing::AppTestEnvironment& env, testing::AppTestWindow& window,
                         brimlo::FaultInjectingFileSystem& disk, QString outputDir)
    : env_(env), window_(window), disk_(disk), outputDir_(std::move(outputDir)) {}

QQuickItem* ShotContext::openDrawer() {
  QQuickItem* drawer = window_.drawerOnCurrentScreen();
  QMetaObject::invokeMethod(drawer, "open");
  // Far longer than the 50 that save() waits, to let the drawer finish opening.
  settle(600);
  return drawer;
}

void ShotContext::scrollToEnd(const QString& scrollView) {
  QQuickItem* body = required(scrollView, currentScreen());
  // A ScrollView's contentItem is the Flickable that does the scrolling.
  auto* flickable = body->property("contentItem").value<QQuickItem*>();
  if (!flickable) throw std::runtime_error(scrollView.toStdString() + " does not scroll");
  // The last position that still fills the view: content 1500 high in a view of 600 scrolls to
  // 900.
  flickable->setProperty("contentY", flickable->property("contentHeight").toReal() - flickable->height());
  settle();
}

// Throws on failure, which main() counts against the shot. The path is printed only once the
// picture is written.
void ShotContext::save(const QString& name, QQuickWindow& of) {
  settle(50);
  const QImage image = of.grabWindow();
  if (image.isNull()) throw std::runtime_error("Grabbing the window failed");
  const QString path = QDir(outputDir_).filePath(name + ".png");
  if (!image.save(path)) throw std::runtime_error("Cannot write " + path.toStdString());
  std::cout << path.toStdString() << std::endl;
}

// Fixed names, dates and ids, so repeated runs show the same data. Call it before the window is
// created.
void sampleData(testing::AppTestEnvironment& env) {
  env.await(env.settingsBox()->put(brimlo::BoxKey(kSettingsKey),
                                   std::make_shared<AppSettings>(std::nullopt, "Panadería La Espiga")));

  struct Item {
    const char* name;
    double price;
    std::optional<double> cost;
  };
  const std::vector<Item> catalogue = {
      {"Pan de molde", 2.5, 1.1},      {"Café con leche", 1.8, 0.6},           {"Croissant", 1.4, 0.5},
      {"Empanada gallega", 12.0, 6.5}, {"Tarta de queso", 18.5, std::nullopt}, {"Barra de pan", 0.9, 0.35}};
  for (const auto& p : catalogue) env.await(env.productsBox()->add(std::make_shared<Product>(p.name, p.price, p.cost)));

  // Takes a catalogue index. A product without a cost counts as 0, so line(4, 1) is one "Tarta de
  // queso" at 18.5 with cost 0.
  auto line = [&](int product, std::int64_t quantity) {
    const Item& p = catalogue[product];
    return SaleItem(p.name, p.price, p.cost.value_or(0), quantity);
  };
  struct SaleSpec {
    int day, hour;
    std::vector<SaleItem> items;
    const char* comment;
  };
  const std::vector<SaleSpec> sales = {
      {1, 9, {line(0, 2), line(1, 3)}, "Cliente habitual"},
      {2, 11, {line(3, 1)}, ""},
      {3, 8, {line(1, 2), line(2, 4), line(5, 3), line(4, 1), line(0, 1)}, "Pedido para la oficina"},
      {5, 17, {line(4, 1)}, "Encargo de cumpleaños"},
      {8, 10, {line(5, 6), line(2, 2)}, ""},
      {12, 13, {line(3, 2), line(1, 2)}, "Pago con tarjeta"},
      {15, 9, {line(0, 1)}, ""},
      {20, 18, {line(2, 6), line(1, 6), line(4, 2)}, "Cafetería del barrio"},
  };
  int n = 0;
  for (const auto& s : sales) {
    // Eleven zeros and one digit make the 12-character last group of a UUID. This fits up to nine
    // sales; a tenth needs one zero fewer.
    const std::string id = "6f1c2d3e-4a5b-4c6d-8e7f-" + std::string(11, '0') + std::to_string(++n);
    env.await(
        env.salesBox()->add(Sale::create(s.items, brimlo::DateTime::local(2024, 3, s.day, s.hour, 15), id, s.comment)));
  }
}

}  // namespace quilvo::shots

int main(int argc, char** argv) {
  // Set before QApplication, which picks its platform plugin when constructed. A value already in
  // the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
  QApplication app(argc, argv);

  using namespace quilvo;
  auto& shots = shots::registry();
  QStringList args = app.arguments().mid(1);
  if (args.value(0) == "--list") {
    for (const auto& [name, shot] : shots) std::cout << name << std::endl;
    return 0;
  }
  // The first argument is the folder and is removed, so only shot names remain: "out cart" writes
  // the shot "cart" into "out".
  const QString outputDir = args.isEmpty() ? QStringLiteral(QUILVO_SCREENSHOT_DIR) : args.takeFirst();
  if (!QDir().mkpath(outputDir)) {
    std::cerr << "Cannot create " << outputDir.toStdString() << std::endl;
    return 1;
  }

  int failures = 0;
  for (const auto& [name, shot] : shots) {
    if (!args.isEmpty() && !args.contains(QString::fromStdString(name))) continue;
    try {
      // Each shot gets its own disk, data and window, so what one changes or breaks cannot show in
      // the next. The catch below lets the remaining shots run.
      brimlo::FaultInjectingFileSystem disk(brimlo::FileSystem::native());
      testing::AppTestEnvironment env(disk);
      shots::sampleData(env);
      testing::AppTestWindow window(env);
      shots::ShotContext context(env, window, disk, outputDir);
      shot(context);
    } catch (const std::exception& e) {
      ++failures;
      std::cerr << "Shot " << name << " failed: " << e.what() << std::endl;
    }
  }
  return failures ? 1 : 0;
}
