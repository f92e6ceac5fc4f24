#pragma once

// quilvo_screenshots renders screens of the program into PNG files, without a
// display (offscreen platform, software renderer).
//
// Adding shots: put a .cpp file into app/tools/shots/ (globbed, no CMake edit)
// and register each shot with QUILVO_SHOT:
//
//   #include "screenshots.h"
//
//   QUILVO_SHOT(cart_with_products) {
//     shot.navigator().pushRoute("/cart");
//     shot.settle();
//     shot.save("cart_with_products");      // -> <build>/screenshots/cart_with_products.png
//   }
//
// Every shot starts from a fresh documents directory filled with the sample
// data (sampleData() below: settings, 6 products, 8 sales in March 2024),
// MyApp in a 1100x760 window on route "/", and fake platform facilities
// (shot.fakes()), with the box files on a disk that fails when a shot says so
// (shot.disk()). Shots run in the order of their names. A shot that throws
// is reported and the run goes on; the program exits with 1 if any failed.
//
// Run: quilvo_screenshots [output-dir]   (default: <build>/screenshots)
//      quilvo_screenshots --list | quilvo_screenshots <dir> <shot-name>...

#include <QString>
#include <functional>
#include <stdexcept>

#include "brimlo/testing/fault_injecting_file_system.h"
#include "support/app_test_env.h"

namespace quilvo::shots {

class ShotContext {
 public:
  ShotContext(testing::AppTestEnvironment& env, testing::AppTestWindow& window, brimlo::FaultInjectingFileSystem& disk,
              QString outputDir);

  testing::AppTestEnvironment& env() { return env_; }
  FakePlatform& fakes() { return env_.fakes(); }
  /// Where the box files are written: arm a fault to show a failed write.
  brimlo::FaultInjectingFileSystem& disk() { return disk_; }
  MyApp& app() { return window_.app(); }
  Navigator& navigator() { return window_.navigator(); }
  QQuickWindow& window() { return window_.window(); }
  QQuickItem* currentScreen() const { return window_.currentScreen(); }
  QQuickItem* find(const QString& objectName, QQuickItem* root = nullptr) const {
    return window_.find(objectName, root);
  }
  /// find(), but throws when there is no such item.
  QQuickItem* required(const QString& objectName, QQuickItem* root = nullptr) const {
    QQuickItem* item = find(objectName, root);
    if (!item) throw std::runtime_error("no item " + objectName.toStdString());
    return item;
  }
  void click(QQuickItem* item) { window_.click(item); }
  /// Lets animations, transitions and box events finish.
  void settle(int ms = 900) { window_.settle(ms); }

  /// The drawer of the screen on top: its CustomDrawer, or a new one placed
  /// on it when the screen has none. Opens it and lets the animation finish.
  QQuickItem* openDrawer();

  /// Scrolls the ScrollView named `scrollView` on the screen on top to its
  /// end and lets it settle; throws when there is no such view.
  void scrollToEnd(const QString& scrollView);

  /// Grabs the window into "<output dir>/<name>.png"; throws on failure.
  void save(const QString& name) { save(name, window()); }
  /// The same for another window of the shot (e.g. the start-up error window).
  void save(const QString& name, QQuickWindow& of);

 private:
  testing::AppTestEnvironment& env_;
  testing::AppTestWindow& window_;
  brimlo::FaultInjectingFileSystem& disk_;
  QString outputDir_;
};

using ShotFunction = std::function<void(ShotContext& shot)>;

/// Registers a shot at program start (used by QUILVO_SHOT).
struct ShotRegistrar {
  ShotRegistrar(const char* name, ShotFunction shot);
};

/// Fills the open boxes with the sample shop: settings "Panadería La Espiga"
/// without picture, six products, eight sales in March 2024.
void sampleData(testing::AppTestEnvironment& env);

}  // namespace quilvo::shots

#define QUILVO_SHOT(name)                                                                            \
  static void quilvoShot_##name(::quilvo::shots::ShotContext& shot);                                 \
  static const ::quilvo::shots::ShotRegistrar quilvoShotRegistrar_##name(#name, &quilvoShot_##name); \
  static void quilvoShot_##name(::quilvo::shots::ShotContext& shot)
