// Quilvo Ventas: start-up.
//
// On Windows the process first takes the named mutex that tells the
// installer and the uninstaller the program is open (running_mutex.h).
// The platform facilities are registered first, each on its own (a failure is
// printed and start-up goes on). A start while the program already runs on
// the same documents directory only brings the running window to the front
// and exits with status 0. Otherwise, strictly one after another: the engine
// is rooted in the user's documents directory, the record codecs are
// registered, the boxes "settings", "products" and "sales" are opened, and the
// window opens on route "/"; once its first cards have shown, the day's
// automatic copy of the database is made off the UI thread. A failure of these steps shows no main window:
// it is printed, a Spanish error window names the file and how to get the
// data back, and the program ends with status 1 once that window is closed.

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QStandardPaths>
#include <QWindow>
#include <iostream>
#include <memory>

#include "brimlo/brimlo_impl.h"
#include "my_app.h"
#include "platform/qt_event_loop.h"
#include "platform/qt_platform.h"
#include "platform/running_mutex.h"
#include "platform/single_instance.h"
#include "screens/backup/automatic_backup.h"
#include "screens/start_up_error.h"
#include "start_up.h"

int main(int argc, char** argv) {
  // Before anything else: the exe and its libraries are in use from here on.
  const quilvo::RunningMutex running;
  // Widgets only for the native file dialogs; the window itself is Qt Quick.
  QApplication app(argc, argv);
  quilvo::QtEventLoop loop;
  brimlo::ScopedCurrentLoop engineLoop(loop);  // before any engine call

  quilvo::Platform platform;
  quilvo::registerFacilities(platform, quilvo::qtFacilityRegistrations(), std::cerr);

  quilvo::MyApp myApp(platform);
  myApp.applyApplicationSettings(app);

  // Keyed by the directory the Qt documents facility names, the one whose
  // box files the running program holds locked.
  quilvo::SingleInstance instance(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  if (instance.handOverToRunning()) return 0;
  instance.listen();

  QQmlApplicationEngine engine;
  QObject::connect(&instance, &quilvo::SingleInstance::raiseRequested, &engine, [&engine] {
    for (QObject* root : engine.rootObjects())
      if (auto* window = qobject_cast<QWindow*>(root)) quilvo::raiseWindow(*window);
  });

  // The day's copy of the database, once the first cards have shown.
  quilvo::AutomaticBackup automaticBackup(brimlo::Brimlo(), platform);
  myApp.setAutomaticBackup(&automaticBackup);

  quilvo::StartUpProgress progress;
  std::unique_ptr<quilvo::StartUpError> failure;
  brimlo::Future<void> started = quilvo::openDatabase(brimlo::Brimlo(), platform, &progress);
  started.onComplete([&](const brimlo::Future<void>& done) {
    if (done.hasError()) {
      const std::string error = quilvo::describeError(done.error());
      std::cerr << "Start-up failed: " << error << std::endl;
      failure = std::make_unique<quilvo::StartUpError>(progress, error);
      if (!myApp.showStartUpError(engine, *failure)) QCoreApplication::exit(1);
    } else if (!myApp.show(engine)) {
      QCoreApplication::exit(1);
    }
  });
  const int status = app.exec();
  loop.drain(5000);
  return failure ? 1 : status;
}
