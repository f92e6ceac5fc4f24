// A write that fails is never reported as done: every screen that writes a
// box shows the failure on the window's red bar in Spanish, keeps what the
// user typed where it stays open, and the box and its file agree after the
// next start. Then the undo of a swipe deletion, and sales saved on a real
// disk until it is full.

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <system_error>

#include "brimlo/testing/fault_injecting_file_system.h"
#include "models/settings.h"
#include "screens/cart_screen.h"
#include "screens/edit_sale_screen.h"
#include "screens/product_list_screen.h"
#include "screens/sales_screen.h"
#include "screens/settings_screen.h"
#include "screens/write_failure.h"
#include "start_up.h"
#include "support/app_test_env.h"
#include "support/screen_fixtures.h"

#ifdef _WIN32
#include <windows.h>
#endif

using brimlo::FaultInjectingFileSystem;
using brimlo::FaultOp;
using quilvo::CartScreenState;
using quilvo::EditSaleScreenState;
using quilvo::kSettingsKey;
using quilvo::ProductListScreenState;
using quilvo::SalesScreenState;
using quilvo::SettingsScreenState;
using quilvo::testing::AppTestEnvironment;
using quilvo::testing::AppTestWindow;
using quilvo::testing::item;
using quilvo::testing::makeProduct;
using quilvo::testing::makeSale;
using quilvo::testing::makeSimpleSale;

/// How a write to one box file fails.
struct Fault {
  // Not consulted when shortWrite is set: arm() then calls shortWriteNth, which is given no
  // operation.
  FaultOp op = FaultOp::Write;
  int code = FaultInjectingFileSystem::kInjectedCode;
  bool shortWrite = false;
  /// The reason shown, given the documents folder.
  std::function<QString(const QString& folder)> reason;

  // Hits the first matching operation on `file` after this call, since both branches pass 1 as the
  // count. A test that needs a second failure arms again, and one that wants the retry to work
  // simply doesn't.
  void arm(FaultInjectingFileSystem& disk, const std::string& file) const {
    if (shortWrite)
      disk.shortWriteNth(1, 7, file, code);
    else
      disk.failNth(op, 1, file, code);
  }
};
// QTest::addColumn and QFETCH carry a Fault inside the meta-type system. The macro has to stand at
// global scope, so Fault is declared outside the unnamed namespace below.
Q_DECLARE_METATYPE(Fault)

namespace {

// The platform's codes of the troubles the user is told of by name.
#ifdef _WIN32
constexpr int kDiskFull = ERROR_DISK_FULL;
constexpr int kAccessDenied = ERROR_ACCESS_DENIED;
constexpr int kSharingViolation = ERROR_SHARING_VIOLATION;
#else
constexpr int kDiskFull = ENOSPC;
constexpr int kAccessDenied = EACCES;
// POSIX has no sharing violation, so EBUSY is injected for the "held by another program" row here.
constexpr int kSharingViolation = EBUSY;
#endif

// For reasons that do not depend on the folder. The text is decoded from UTF-8 once and captured
// by value, so the function stays usable wherever the Fault is copied.
std::function<QString(const QString&)> always(const char* text) {
  return [reason = QString::fromUtf8(text)](const QString&) { return reason; };
}

// Shared by the first row below and by aFailedUndoIsReported, which runs with this one fault
// instead of the whole table.
const Fault kDiskFullFault{FaultOp::Write, kDiskFull, false, always("no queda espacio en el disco")};

// Called from each _data slot of the table-driven tests, so such a test runs five times, once per
// fault, with a new FailingShop each time. A row added here reaches all of them.
void addFaultRows() {
  QTest::addColumn<Fault>("fault");
  QTest::newRow("no space") << kDiskFullFault;
  QTest::newRow("short write on a full disk")
      << Fault{FaultOp::Write, kDiskFull, true, always("no queda espacio en el disco")};
  // The only reason that names the folder. It is built when the message is compared, because the
  // documents folder is known only once the shop exists.
  QTest::newRow("permission denied") << Fault{
      FaultOp::Write, kAccessDenied, false,
      [](const QString& folder) { return "no hay permiso para escribir en " + QDir::toNativeSeparators(folder); }};
  QTest::newRow("held by another program")
      << Fault{FaultOp::Write, kSharingViolation, false, always("otro programa está usando el archivo")};
  // Anything else reads as the system words it.
  QTest::newRow("I/O error on the flush")
      << Fault{FaultOp::Sync, FaultInjectingFileSystem::kInjectedCode, false, [](const QString&) {
                 return QString::fromStdString(std::system_category().message(FaultInjectingFileSystem::kInjectedCode));
               }};
}

/// A shop whose box files live on a disk that fails when told to, with the
/// window on the sales screen.
struct FailingShop {
  // Separate from construction so that a test can put its records into the boxes before any screen
  // loads them.
  void openWindow() { window = std::make_unique<AppTestWindow>(env); }
  /// The next write to `file` fails as `fault` says; the bar is cleared, so
  /// that a failure shown before cannot pass for this one.
  void arm(const Fault& fault, const std::string& file) {
    // Before openWindow() there is no bar to clear.
    if (window) window->app().showMessage(QString());
    fault.arm(disk, file);
  }

  QString barText() { return item(*window, "messageBarText")->property("text").toString(); }
  bool barIsError() { return item(*window, "messageBar")->property("kind").toString() == QStringLiteral("error"); }
  /// Waits for the red bar to read `whatFailed: <reason>`.
  bool waitForFailure(const QString& whatFailed, const Fault& fault) {
    // With "No se pudo guardar la venta" and the full disk this gives "No se pudo guardar la
    // venta: no queda espacio en el disco".
    const QString expected = whatFailed + QStringLiteral(": ") + fault.reason(env.documentsDir());
    // qWaitFor keeps the event loop running, which the pending write needs to finish and report.
    // Text and kind are tested together, so the right words on a bar of another kind do not count.
    const bool shown = QTest::qWaitFor([&] { return barText() == expected && barIsError(); });
    // The caller's QVERIFY would print only that the result was false; this tells what the bar
    // really said.
    if (!shown) qWarning().noquote() << "bar reads" << barText() << "instead of" << expected;
    // The right text alone is not enough: disk.allFired() must hold as well, tying the message to
    // the armed fault.
    return shown && disk.allFired();
  }
  // The state of whichever screen is current, so call it after the navigation has settled. If the
  // property holds another type, value<State*>() gives null.
  template <class State>
  State* screenState() {
    return window->currentScreen()->property("state").value<State*>();
  }

  // The order of these three matters: env is built on disk and the window on env, and destruction
  // runs the other way round, so the window goes first and the disk last.
  FaultInjectingFileSystem disk{brimlo::FileSystem::native()};
  AppTestEnvironment env{disk};
  std::unique_ptr<AppTestWindow> window;
};

// Comments in the order forEach visits the box. Comparing the whole list catches a lost, an extra
// and a reordered sale at once.
QStringList commentsIn(const std::shared_ptr<brimlo::BoxImpl>& box) {
  QStringList comments;
  box->forEach([&](const brimlo::BoxKey&, const brimlo::Value& value) {
    comments << QString::fromStdString(std::string(value.recordAs<Sale>()->comment()));
  });
  return comments;
}

QStringList productNamesIn(const std::shared_ptr<brimlo::BoxImpl>& box) {
  QStringList names;
  box->forEach([&](const brimlo::BoxKey&, const brimlo::Value& value) {
    names << QString::fromStdString(value.recordAs<Product>()->name());
  });
  return names;
}

}  // namespace

// The fault tests share one path: fill a box, open the window, arm a fault, act on the screen's
// state, wait for the red bar, then check both the screen and the box in memory. Last they drop
// the window, reopen the boxes and check again, which shows whether the file agrees with what
// memory said.
class WriteFailuresTest : public QObject {
  Q_OBJECT

 private slots:
  void newSaleStaysWithTheCartAndRetries_data() { addFaultRows(); }
  void newSaleStaysWithTheCartAndRetries() {
    QFETCH(Fault, fault);
    FailingShop shop;
    // The cart's only product, at row 0, which the increments below refer to.
    shop.env.await(shop.env.productsBox()->add(makeProduct("pan", 1.5)));
    shop.openWindow();
    shop.window->navigator().pushRoute("/cart");
    QTRY_VERIFY(shop.window->stackIdle());
    QQuickItem* cart = shop.window->currentScreen();
    auto* state = shop.screenState<CartScreenState>();
    // Two units, the quantity that must still be in the cart after the failed save.
    state->_increment(0);
    state->_increment(0);
    item(*shop.window, "commentField", cart)->setProperty("text", "mesa 4");

    shop.arm(fault, "sales.brimlo");
    state->_saveSale();
    // Checked before the event loop runs again, while the save is still under way. Waiting here
    // would let it finish and miss the state that blocks a second press.
    QVERIFY(state->saving());
    QVERIFY(!state->canSave());  // one press, one sale
    QVERIFY(shop.waitForFailure("No se pudo guardar la venta", fault));
    QCOMPARE(shop.window->currentScreen(), cart);  // still there, as the user left it
    QVERIFY(!state->saving());
    QCOMPARE(state->quantityOf(*state->products()->productAt(0)), std::int64_t(2));
    QCOMPARE(item(*shop.window, "commentField", cart)->property("text").toString(), QStringLiteral("mesa 4"));
    QCOMPARE(shop.env.salesBox()->length(), std::size_t(0));  // rolled back, never half stored

    // The fault fired once and is spent, so this press goes through without disarming anything.
    shop.window->click(item(*shop.window, "saveSaleButton", cart));  // pressed again: stored
    QTRY_COMPARE(shop.window->navigator().currentRoute(), QStringLiteral("/"));
    QCOMPARE(shop.barText(), QStringLiteral("Venta guardada"));
    shop.window.reset();
    shop.env.reopenBoxes();
    // Exactly one entry: the failed attempt left nothing behind and the retry stored the sale
    // once.
    QCOMPARE(commentsIn(shop.env.salesBox()), QStringList{"mesa 4"});
  }

  void editedSaleStaysOpenWithItsChanges_data() { addFaultRows(); }
  void editedSaleStaysOpenWithItsChanges() {
    QFETCH(Fault, fault);
    FailingShop shop;
    // Quantity 1 and comment "antes" are the stored values; the edits below make them 2 and
    // "después" on the screen only.
    shop.env.await(shop.env.salesBox()->add(
        makeSale({SaleItem("café", 2, 1, 1)}, brimlo::DateTime::local(2024, 3, 5, 9), "edited", "antes")));
    shop.openWindow();
    // The argument is evaluated before the push, while the sales screen is still the current one,
    // so screenState finds its state there.
    shop.window->navigator().pushRoute("/edit_sale", {{"sale", shop.screenState<SalesScreenState>()->saleAt(0)}});
    QTRY_VERIFY(shop.window->stackIdle());
    QQuickItem* screen = shop.window->currentScreen();
    auto* state = shop.screenState<EditSaleScreenState>();
    state->_incrementQuantity(0);
    state->setComment("después");

    shop.arm(fault, "sales.brimlo");
    state->_saveSale();
    QVERIFY(shop.waitForFailure("No se pudo guardar la venta", fault));
    QCOMPARE(shop.window->currentScreen(), screen);
    // The editor keeps the user's changes while the box, checked two lines on, keeps the old sale.
    // Both must hold for a retry to be possible without losing the original.
    QCOMPARE(state->editableItems().at(0).quantity(), std::int64_t(2));
    QCOMPARE(state->comment(), QStringLiteral("después"));
    QCOMPARE(commentsIn(shop.env.salesBox()), QStringList{"antes"});

    // The first fault is spent, so the deletion needs its own.
    shop.arm(fault, "sales.brimlo");
    state->confirmDelete();
    QVERIFY(shop.waitForFailure("No se pudo eliminar la venta", fault));
    QCOMPARE(shop.window->currentScreen(), screen);
    QCOMPARE(shop.env.salesBox()->length(), std::size_t(1));

    shop.window.reset();
    shop.env.reopenBoxes();
    QCOMPARE(commentsIn(shop.env.salesBox()), QStringList{"antes"});
    // The comment alone would not show a half-applied edit; the quantity must be back at 1 too.
    QCOMPARE(shop.env.salesBox()->getAt(0).recordAs<Sale>()->items()[0].quantity(), std::int64_t(1));
  }

  void productWritesAreRolledBackAndReported_data() { addFaultRows(); }
  void productWritesAreRolledBackAndReported() {
    QFETCH(Fault, fault);
    FailingShop shop;
    shop.env.await(shop.env.productsBox()->add(makeProduct("pan", 1.5)));
    shop.openWindow();
    shop.window->navigator().pushRoute("/products");
    QTRY_VERIFY(shop.window->stackIdle());
    auto* state = shop.screenState<ProductListScreenState>();
    // Reads the names from the screen's model, not from the box, so the checks below show that the
    // rollback also reached the list. It is a function so that QTRY_COMPARE can read them afresh
    // on each try.
    const auto listed = [state] {
      QStringList names;
      for (int row = 0; row < state->products()->rowCount(); ++row)
        names << QString::fromStdString(state->products()->productAt(row)->name());
      return names;
    };

    shop.arm(fault, "products.brimlo");
    // Row -1 adds a product; row 0 further down edits "pan". In both cases the write starts with
    // submitProductDialog.
    state->_addOrEditProduct(-1);
    state->submitProductDialog("leche", "0.9", "");
    QVERIFY(shop.waitForFailure("No se pudo guardar el producto", fault));
    QTRY_COMPARE(listed(), QStringList{"pan"});

    shop.arm(fault, "products.brimlo");
    state->_addOrEditProduct(0);
    state->submitProductDialog("pan integral", "2", "");
    QVERIFY(shop.waitForFailure("No se pudo guardar el producto", fault));
    QTRY_COMPARE(listed(), QStringList{"pan"});

    // Armed once per write: the add, the edit and this deletion each have to fail by themselves.
    shop.arm(fault, "products.brimlo");
    state->_deleteProduct(0);
    QVERIFY(shop.waitForFailure("No se pudo eliminar el producto", fault));
    QTRY_COMPARE(listed(), QStringList{"pan"});

    shop.window.reset();
    shop.env.reopenBoxes();
    QCOMPARE(productNamesIn(shop.env.productsBox()), QStringList{"pan"});
  }

  void settingsAreRolledBackAndReported_data() { addFaultRows(); }
  void settingsAreRolledBackAndReported() {
    QFETCH(Fault, fault);
    FailingShop shop;
    // The stored name that has to survive, under the key the program itself uses.
    shop.env.await(shop.env.settingsBox()->put(brimlo::BoxKey(kSettingsKey),
                                               std::make_shared<AppSettings>(std::nullopt, "Tienda Sol")));
    shop.openWindow();
    shop.window->navigator().pushRoute("/settings");
    QTRY_VERIFY(shop.window->stackIdle());
    auto* state = shop.screenState<SettingsScreenState>();
    state->setBusinessName("Tienda Luna");

    shop.arm(fault, "settings.brimlo");
    state->_saveSettings();  // closes at once, as a save that worked does
    QVERIFY(shop.waitForFailure("No se pudo guardar la configuración", fault));
    // Depth 1 leaves only the sales screen, whose drawer is examined next.
    QTRY_COMPARE(shop.window->navigator().depth(), 1);
    // Looks the record up on each call, so the same check serves before and after the boxes are
    // reopened.
    const auto stored = [&shop] {
      return shop.env.settingsBox()->getAs<AppSettings>(brimlo::BoxKey(kSettingsKey))->businessName();
    };
    QCOMPARE(stored(), std::string("Tienda Sol"));
    QQuickItem* drawer = shop.window->drawerOnCurrentScreen();
    // The drawer must show the old name again, not the one that was typed and never stored.
    QTRY_COMPARE(item(*shop.window, "drawerHeaderTitle", drawer)->property("text").toString(), QString("Tienda Sol"));

    shop.window.reset();
    shop.env.reopenBoxes();
    QCOMPARE(stored(), std::string("Tienda Sol"));
  }

  void swipedSaleComesBackWhenTheDeleteFails_data() { addFaultRows(); }
  void swipedSaleComesBackWhenTheDeleteFails() {
    QFETCH(Fault, fault);
    FailingShop shop;
    // Revenue starts at 4 + 6 = 10. Without the swiped sale it is 4, and the rollback must bring
    // back 10.
    shop.env.await(shop.env.salesBox()->add(makeSimpleSale("pan", 4, "keep")));
    shop.env.await(shop.env.salesBox()->add(makeSimpleSale("té", 6, "swiped")));
    shop.openWindow();
    auto* state = shop.screenState<SalesScreenState>();

    shop.arm(fault, "sales.brimlo");
    state->_deleteSale("swiped");
    QCOMPARE(state->totalRevenue(), 4.0);  // moves on at once
    QVERIFY(shop.waitForFailure("No se pudo eliminar la venta", fault));
    QTRY_COMPARE(state->totalRevenue(), 10.0);  // the rollback puts the screen back
    // Loads the list again before counting, so the two rows come from a fresh load.
    state->_loadSales();
    QCOMPARE(state->sales()->rowCount(), 2);

    shop.window.reset();
    shop.env.reopenBoxes();
    QCOMPARE(shop.env.salesBox()->length(), std::size_t(2));
  }

  // Undo puts the same record back under the same key; once the bar is gone
  // the deletion stands.
  void undoOfASwipeDeletion() {
    AppTestEnvironment env;
    env.await(env.salesBox()->add(makeSimpleSale("pan", 4, "first")));
    // Worth 2 × 3 + 1.5 × 1 = 7.5, between sales of 4 and 3: 14.5 in all, 7 once it is deleted. It
    // sits in the middle so that a record put back at the end would be noticed, and its date has
    // milliseconds so that a loss of precision would be too.
    const auto key = env.await(
        env.salesBox()->add(makeSale({SaleItem("café", 2, 1, 3), SaleItem("té", 1.5, 0.5, 1)},
                                     brimlo::DateTime::local(2024, 3, 7, 18, 30, 5, 250), "undone", "mesa 2")));
    env.await(env.salesBox()->add(makeSimpleSale("zumo", 3, "last")));
    {
      AppTestWindow window(env);
      auto* state = window.currentScreen()->property("state").value<SalesScreenState*>();
      QQuickItem* undo = item(window, "messageBarUndo");
      QVERIFY(!undo->isVisible());
      state->_deleteSale("undone");
      QCOMPARE(item(window, "messageBarText")->property("text").toString(), QStringLiteral("Venta eliminada"));
      QTRY_VERIFY(undo->isVisible());
      QCOMPARE(undo->property("text").toString(), QStringLiteral("Deshacer"));
      QCOMPARE(state->totalRevenue(), 7.0);

      QTest::keySequence(&window.window(), QKeySequence::Undo);
      QTRY_COMPARE(state->totalRevenue(), 14.5);
      QCOMPARE(state->sales()->rowCount(), 3);
      QVERIFY(!item(window, "messageBar")->property("undoShowing").toBool());
      QTest::keySequence(&window.window(), QKeySequence::Undo);  // once only
      // Gives a second undo the chance to take effect before the records are counted; a duplicate
      // would make four.
      env.runPendingTasks();
      QCOMPARE(env.salesBox()->length(), std::size_t(3));
    }
    env.reopenBoxes();
    auto box = env.salesBox();
    // Index 1 is between "first" and "last".
    QCOMPARE(box->keys().at(1), brimlo::BoxKey(key));  // its old place in the box's order
    auto sale = box->get(brimlo::BoxKey(key)).recordAs<Sale>();
    QCOMPARE(std::string(sale->id()), std::string("undone"));
    QCOMPARE(sale->comment(), std::string("mesa 2"));
    QCOMPARE(sale->date(), brimlo::DateTime::local(2024, 3, 7, 18, 30, 5, 250));
    QCOMPARE(sale->items().size(), std::size_t(2));
    QCOMPARE(sale->items()[0].productName(), std::string("café"));
    QCOMPARE(sale->items()[0].quantity(), std::int64_t(3));
    QCOMPARE(sale->items()[1].cost(), 0.5);

    {
      AppTestWindow window(env);
      auto* state = window.currentScreen()->property("state").value<SalesScreenState*>();
      QQuickItem* bar = item(window, "messageBar");
      // Shortens the time the bar stays up, so that the test can wait for it to go.
      bar->setProperty("showingMilliseconds", quilvo::testing::kShortMessageMs);
      state->_deleteSale("undone");
      QTRY_VERIFY_WITH_TIMEOUT(!bar->property("showing").toBool(), 6000);
      QVERIFY(!window.app().undoOffered());
      QTest::keySequence(&window.window(), QKeySequence::Undo);
      // As above, lets anything the key press started finish first. Revenue must stay at 4 + 3 =
      // 7.
      env.runPendingTasks();
      QCOMPARE(state->totalRevenue(), 7.0);
    }
    env.reopenBoxes();
    QCOMPARE(env.salesBox()->length(), std::size_t(2));
    QVERIFY(!env.salesBox()->containsKey(brimlo::BoxKey(key)));
  }

  void aFailedUndoIsReported() {
    FailingShop shop;
    shop.env.await(shop.env.salesBox()->add(makeSimpleSale("pan", 4, "undone")));
    shop.openWindow();
    auto* state = shop.screenState<SalesScreenState>();
    state->_deleteSale("undone");
    QTRY_VERIFY(item(*shop.window, "messageBarUndo")->isVisible());
    // Armed on the disk directly because shop.arm() would clear the bar that offers the undo.
    kDiskFullFault.arm(shop.disk, "sales.brimlo");  // the bar still offers the undo
    shop.window->app().undo();
    QVERIFY(shop.waitForFailure("No se pudo guardar la venta", kDiskFullFault));
    // The sale does not return to the screen when it could not be written back: the only sale is
    // gone, so nothing is left to sum.
    QTRY_COMPARE(state->totalRevenue(), 0.0);
    shop.window.reset();
    shop.env.reopenBoxes();
    QCOMPARE(shop.env.salesBox()->length(), std::size_t(0));
  }

  // On a real disk that fills up: every sale acknowledged with "Venta
  // guardada" is in the file at the next start, every other one was reported.
  void salesUntilTheDiskIsFull() {
#ifdef _WIN32
    QSKIP("mounts a small tmpfs, which only Linux offers");
#else
    QTemporaryDir mountPoint;
    QVERIFY(mountPoint.isValid());
    QProcess mount;
    // 64k is small enough to fill with a few sales' worth of writes repeated, and the mount keeps
    // the machine's own disk out of it. Mounting usually needs privileges, hence the skip below.
    mount.start("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", mountPoint.path()});
    if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0) {
      const QString why = QString::fromLocal8Bit(mount.readAllStandardError()).trimmed();
      std::printf("SKIP salesUntilTheDiskIsFull: this test may not mount a small tmpfs (%s)\n", qPrintable(why));
      QSKIP("mounting a tmpfs was refused");
    }
    // Unmounts on every way out, including the early return of a failed QVERIFY. Declared after
    // mountPoint, so it runs before QTemporaryDir removes the directory.
    struct Unmount {
      QString path;
      ~Unmount() { QProcess::execute("umount", {path}); }
    } unmount{mountPoint.path()};

    // The boxes stay closed until the documents folder points at the mount; they are opened two
    // lines down.
    AppTestEnvironment env(false);
    env.fakes().documentsDirectory->dir = mountPoint.path().toStdString();
    env.await(quilvo::reopenDatabase(brimlo::Brimlo(), env.platform()));
    env.await(env.productsBox()->add(makeProduct("pan", 1.5)));

    QStringList acknowledged, reported;
    // Goes on to three failures, so sales after the first refusal are checked too. The limit ends
    // the loop if the disk never fills: 5000 comments of at least 52 characters are far more than
    // 64k holds.
    for (int n = 0; reported.size() < 3 && n < 5000; ++n) {
      // A new cart for each sale, without a window: the two signals are all that is needed to tell
      // how the save ended.
      CartScreenState state;
      QSignalSpy closed(&state, &CartScreenState::closeRequested);
      QSignalSpy messages(&state, &CartScreenState::messageRequested);
      state._increment(0);
      state.setComment(QStringLiteral("venta %1 con un comentario para llenar antes el disco").arg(n));
      state._saveSale();
      // Exactly one answer per sale. Both signals together would make 2 and time out.
      QTRY_VERIFY(closed.count() + messages.count() == 1);
      if (closed.count() == 1) {
        QCOMPARE(closed.at(0).at(0).toString(), QStringLiteral("Venta guardada"));
        acknowledged << state.comment();
      } else {
        QCOMPARE(messages.at(0).at(0).toString(),
                 QStringLiteral("No se pudo guardar la venta: no queda espacio en el disco"));
        reported << state.comment();
      }
    }
    qInfo("%lld sales saved before the disk was full", qlonglong(acknowledged.size()));
    QCOMPARE(reported.size(), 3);
    QVERIFY(!acknowledged.isEmpty());
    env.reopenBoxes();
    // Same comments in the same order: no acknowledged sale is missing and no reported one slipped
    // into the file.
    QCOMPARE(commentsIn(env.salesBox()), acknowledged);
    // Closes the boxes before the unmount at the end of the scope, since a file still open would
    // keep the mount busy.
    env.await(brimlo::Brimlo().close());
#endif
  }
};

QTEST_MAIN(WriteFailuresTest)
#include "write_failures_test.moc"
