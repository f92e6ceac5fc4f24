// Quilvo Ventas: start-up.
//
// The platform facilities are registered first, each on its own (a failure is
// printed and start-up goes on). Then, strictly one after another: the engine
// is rooted in the user's documents directory, the record codecs are
// registered, the boxes "settings", "products" and "sales" are opened, and the
// window opens on route "/". A failure of these steps is not caught: it is
// printed and the program ends without showing a window.

#include <QApplication>
#include <QQmlApplicationEngine>
#include <iostream>

#include "brimlo_impl.h"
#include "my_app.h"
#include "platform/qt_event_loop.h"
#include "platform/qt_platform.h"
#include "start_up.h"

int main(int argc, char** argv) {
  // Widgets only for the native file dialogs; the window itself is Qt Quick.
  QApplication app(argc, argv);
  quilvo::QtEventLoop loop;
  brimlo::ScopedCurrentLoop engineLoop(loop);  // before any engine call

  quilvo::Platform platform;
  quilvo::registerFacilities(platform, quilvo::qtFacilityRegistrations(), std::cerr);

  quilvo::MyApp myApp(platform);
  myApp.applyApplicationSettings(app);
  QQmlApplicationEngine engine;

  brimlo::Future<void> started = quilvo::openDatabase(brimlo::Brimlo(), platform);
  started.onComplete([&](const brimlo::Future<void>& done) {
    if (done.hasError()) {
      std::cerr << "Start-up failed: " << quilvo::describeError(done.error()) << std::endl;
      QCoreApplication::exit(1);
    } else if (!myApp.show(engine)) {
      QCoreApplication::exit(1);
    }
  });
  const int status = app.exec();
  loop.drain(5000);
  return status;
}
