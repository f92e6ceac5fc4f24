#pragma once

// Shared helpers of the application tests.
//
//   AppTestEnvironment env;          // temp documents dir, Qt-bound engine
//                                    // loop, fake platform, the process-wide
//                                    // Brimlo() rooted there, 3 boxes open
//   env.salesBox()->add(...);        // seed data
//   AppTestWindow window(env);       // MyApp + Main.qml on route "/"
//   window.navigator().pushRoute("/cart");
//   QQuickItem* b = window.find("saveButton");
//   window.click(b);
//
// Create an environment per test function; the boxes are closed when it goes
// out of scope, so the next one starts clean.

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "brimlo/box/box_base_impl.h"
#include "brimlo/brimlo_impl.h"
#include "my_app.h"
#include "platform/fake_platform.h"
#include "platform/qt_event_loop.h"

namespace quilvo::testing {

class AppTestEnvironment {
 public:
  /// With `openBoxes` false only the loop, directory and fakes are set up.
  explicit AppTestEnvironment(bool openBoxes = true);
  /// The three boxes open with their files on `boxFiles` (a
  /// FaultInjectingFileSystem, say), which must outlive the environment.
  explicit AppTestEnvironment(brimlo::FileSystem& boxFiles);
  ~AppTestEnvironment();
  AppTestEnvironment(const AppTestEnvironment&) = delete;
  AppTestEnvironment& operator=(const AppTestEnvironment&) = delete;

  QString documentsDir() const { return dir_.path(); }
  FakePlatform& fakes() { return fakes_; }
  Platform& platform() { return fakes_.platform; }

  std::shared_ptr<brimlo::BoxImpl> settingsBox() const;
  std::shared_ptr<brimlo::BoxImpl> productsBox() const;
  std::shared_ptr<brimlo::BoxImpl> salesBox() const;

  /// Runs Qt's loop until `future` completes; gives its value or rethrows.
  template <class T>
  T await(const brimlo::Future<T>& future) {
    return waitFor(future);
  }
  /// Runs Qt's events until no engine task is queued: the change events of
  /// the writes made so far, and the tasks they post in turn, have run. For
  /// a check that something did not happen; throws after five seconds.
  void runPendingTasks();
  /// Closes the boxes and opens them again from their files, as the next
  /// start of the program does.
  void reopenBoxes();

 private:
  QTemporaryDir dir_;
  QtEventLoop loop_;
  brimlo::ScopedCurrentLoop scope_;
  FakePlatform fakes_;
  bool ownBoxFiles_ = false;
};

/// MyApp with Main.qml loaded into an offscreen window, showing route "/".
class AppTestWindow {
 public:
  /// `beforeShow`, when given, sees MyApp before Main.qml loads (e.g. to
  /// hand it an AutomaticBackup).
  explicit AppTestWindow(AppTestEnvironment& env, const std::function<void(MyApp&)>& beforeShow = {});
  ~AppTestWindow();

  MyApp& app() { return *app_; }
  Navigator& navigator() { return *app_->navigator(); }
  QQmlApplicationEngine& engine() { return *engine_; }
  QQuickWindow& window() { return *window_; }

  /// The screen on top of the stack.
  QQuickItem* currentScreen() const;
  /// The first item named `objectName` under `root` (the window by default),
  /// visible or not; nullptr when none.
  QQuickItem* find(const QString& objectName, QQuickItem* root = nullptr) const;
  /// The CustomDrawer of the screen on top, or a new one placed on it when
  /// the screen has none (e.g. a placeholder). Not opened.
  QQuickItem* drawerOnCurrentScreen();
  /// Clicks the centre of `item` with the left button.
  void click(QQuickItem* item);
  /// True while no screen transition runs (the stack is not busy).
  bool stackIdle() const;
  /// Lets animations run for `ms` milliseconds. For the screenshot run only:
  /// tests wait on the condition they need (QTRY_VERIFY), never a fixed time.
  void settle(int ms = 400);

 private:
  std::unique_ptr<MyApp> app_;
  std::unique_ptr<QQmlApplicationEngine> engine_;
  QQuickWindow* window_ = nullptr;
};

}  // namespace quilvo::testing
