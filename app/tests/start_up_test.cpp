// Start-up: the platform facilities' registration and the opening of the
// database in the documents directory.

#include "start_up.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sstream>

#include "brimlo/backend/vm/backend_manager.h"
#include "brimlo/brimlo_impl.h"
#include "brimlo/util/errors.h"
#include "models/producto.h"
#include "models/register_adapters.h"
#include "models/sale.h"
#include "models/settings.h"
#include "platform/fake_platform.h"
#include "platform/qt_event_loop.h"
#include "platform/qt_platform.h"

using namespace quilvo;

namespace {

/// The real file backend manager, noting which boxes it opens.
class RecordingManager : public brimlo::BackendManagerInterface {
 public:
  // The vector is held by reference, so it must outlive the manager; the test declares it before
  // the root whose factory makes the manager.
  explicit RecordingManager(std::vector<std::string>& opened) : opened_(opened) {}
  brimlo::Future<std::shared_ptr<brimlo::StorageBackend>> open(const std::string& name,
                                                               const std::optional<std::string>& path) override {
    // Noted before the real open, so the list gives the order of the requests and includes a box
    // whose opening then fails.
    opened_.push_back(name);
    return real_.open(name, path);
  }

 private:
  std::vector<std::string>& opened_;
  brimlo::BackendManager real_{brimlo::FileSystem::native()};
};

// Turns a future's outcome into text, so that one comparison checks both that it failed and with
// which message. A future that succeeds gives a text that matches no message expected here.
std::string failureOf(const brimlo::Future<void>& future) {
  try {
    waitFor(future);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no failure)";
}

}  // namespace

// The tests that open a database each use their own directory and BrimloImpl, so records and
// adapter registrations don't pass from one to the next; the event loop is shared.
class StartUpTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { EventLoopScope = std::make_unique<brimlo::ScopedCurrentLoop>(loop_); }

  void firstStartCreatesTheThreeBoxesInOrder() {
    QTemporaryDir dir;
    FakePlatform fakes(dir.path().toStdString());
    std::vector<std::string> opened;
    brimlo::BrimloImpl root;
    // Set before openDatabase, which gets the manager it opens the boxes with from this factory.
    root.setBackendManagerFactory([&] { return std::make_shared<RecordingManager>(opened); });

    waitFor(openDatabase(root, fakes.platform));

    QCOMPARE(fakes.documentsDirectory->calls, 1);
    QCOMPARE(root.homePath().value_or(""), dir.path().toStdString());
    QCOMPARE(opened, (std::vector<std::string>{"settings", "products", "sales"}));
    // Looked at while the boxes are still open: each has two files named after it directly in the
    // documents directory, such as settings.brimlo and settings.lock.
    for (const char* box : {"settings", "products", "sales"}) {
      QVERIFY2(QFileInfo::exists(dir.filePath(QString(box) + ".brimlo")), box);
      QVERIFY2(QFileInfo::exists(dir.filePath(QString(box) + ".lock")), box);
      QVERIFY(root.isBoxOpen(box));
    }
    // Each box is open for its record type.
    QVERIFY(root.box<AppSettings>("settings")->isEmpty());
    QVERIFY(root.box<Product>("products")->isEmpty());
    QVERIFY(root.box<Sale>("sales")->isEmpty());
    // The boxes are closed before QTemporaryDir removes the directory at the end of the function.
    waitFor(root.close());
  }

  void secondStartFindsTheRecordsUnderTheSameKeys() {
    QTemporaryDir dir;
    FakePlatform fakes(dir.path().toStdString());
    {
      // The first run lives in its own block: its root is closed and destroyed before the second
      // opens, so what the second finds can only come from the files.
      brimlo::BrimloImpl root;
      waitFor(openDatabase(root, fakes.platform));
      auto products = root.box<Product>("products");
      waitFor(products->add(std::make_shared<Product>("Pan", 1.5, 0.8)));
      waitFor(products->add(std::make_shared<Product>("Café", 1.2, std::nullopt)));
      waitFor(root.box<AppSettings>("settings")
                  ->put(brimlo::BoxKey(kSettingsKey), std::make_shared<AppSettings>(std::nullopt, "Tienda")));
      waitFor(root.close());
    }
    brimlo::BrimloImpl root;
    waitFor(openDatabase(root, fakes.platform));
    auto products = root.box<Product>("products");
    QCOMPARE(products->length(), std::size_t{2});
    const auto keys = products->keys();
    // The two adds got keys 0 and 1 in turn, and the records come back under them: "Café", added
    // second, is at key 1, its accent intact.
    QCOMPARE(keys[0], brimlo::BoxKey(0));
    QCOMPARE(keys[1], brimlo::BoxKey(1));
    QCOMPARE(products->getAs<Product>(brimlo::BoxKey(1))->name(), std::string("Café"));
    QCOMPARE(root.box<AppSettings>("settings")->getAs<AppSettings>(brimlo::BoxKey(kSettingsKey))->businessName(),
             std::string("Tienda"));
    waitFor(root.close());
  }

  void failuresStopStartUpBeforeAnyBoxOpens() {
    QTemporaryDir dir;
    {
      FakePlatform fakes(dir.path().toStdString());
      // With this text set, asking for the documents directory fails, and openDatabase passes the
      // message on unchanged.
      fakes.documentsDirectory->failure = "no documents here";
      brimlo::BrimloImpl root;
      QCOMPARE(failureOf(openDatabase(root, fakes.platform)), std::string("no documents here"));
      QVERIFY(!root.isBoxOpen("settings"));
    }
    {
      FakePlatform fakes(dir.path().toStdString());
      brimlo::BrimloImpl root;
      // openDatabase registers the same adapters on this root again, and the first id it repeats,
      // 0, is the one named in the message.
      registerRecordAdapters(root);  // a second registration of the same ids is refused
      QCOMPARE(failureOf(openDatabase(root, fakes.platform)),
               std::string("There is already a TypeAdapter for typeId 0."));
      QVERIFY(!root.isBoxOpen("settings"));
    }
    // Both attempts used this directory, so the missing file shows that they stopped before
    // anything was created on disk.
    QVERIFY(!QFileInfo::exists(dir.filePath("settings.brimlo")));
  }

  void eachFacilityRegistersOnItsOwn() {
    Platform platform;
    std::vector<std::string> installed;
    // Makes a registration that succeeds and notes its name when run. The inner lambda copies
    // `name`, since the parameter is gone by the time the registration is called.
    auto ok = [&](const char* name) {
      return FacilityRegistration{name, [&installed, name](Platform&) { installed.push_back(name); }};
    };
    std::ostringstream console;
    // Of the six registrations the second and the last throw. The failure in the middle shows that
    // the later ones are still tried: two failures are counted and four names are installed.
    const int failures = registerFacilities(
        platform,
        {ok("file picker"),
         {"file selector", [](Platform&) -> void { throw std::runtime_error("no dialog support"); }},
         ok("image picker"),
         ok("documents directory"),
         ok("share"),
         {"url launcher", [](Platform&) -> void { throw std::runtime_error("no desktop services"); }}},
        console);

    QCOMPARE(failures, 2);
    QCOMPARE(installed, (std::vector<std::string>{"file picker", "image picker", "documents directory", "share"}));
    QCOMPARE(console.str(),
             "Platform facility 'file selector' could not be registered: no dialog support. "
             "The application may not work as expected.\n"
             "Platform facility 'url launcher' could not be registered: no desktop services. "
             "The application may not work as expected.\n");
  }

  void qtFacilitiesRegisterInStartUpOrder() {
    std::vector<std::string> names;
    for (const auto& r : qtFacilityRegistrations()) names.push_back(r.facility);
    QCOMPARE(names, (std::vector<std::string>{"file picker", "file selector", "image picker", "documents directory",
                                              "share", "url launcher"}));

    // Without a QApplication the file dialogs cannot exist: those three fail,
    // the others are installed and usable.
    Platform platform;
    std::ostringstream console;
    QCOMPARE(registerFacilities(platform, qtFacilityRegistrations(), console), 3);
    QVERIFY(console.str().find("'file picker' could not be registered: file dialogs need a QApplication") !=
            std::string::npos);
    // A facility that failed to register throws when asked for.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, platform.filePicker());
    // Nothing is compared here: these calls pass by not throwing as filePicker() does.
    platform.urlLauncher();
    platform.share();
    platform.documentsDirectory();
  }

 private:
  QtEventLoop loop_;
  // Declared after loop_, so it is destroyed first, while the loop it refers to still exists.
  std::unique_ptr<brimlo::ScopedCurrentLoop> EventLoopScope;
};

// The guiless main makes a QCoreApplication and no QApplication, which the last test relies on for
// its three failures.
QTEST_GUILESS_MAIN(StartUpTest)
#include "start_up_test.moc"
