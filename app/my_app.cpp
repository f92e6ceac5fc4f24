/*
 * Holds the window's fixed settings, its route table and its message bar around a single live
 * object that C++ and QML share. The settings come first, then either the main window or the
 * start-up error window is loaded into the engine. Messages and undo share one slot: showMessage
 * empties it and offerUndo fills it, so an offer has to follow its message. The sales screen's
 * first report leads, through a drawn frame or a timer, to firstCardsShown, which starts the
 * automatic backup.
 */
#include "my_app.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <QtDebug>
#include <stdexcept>
#include <utility>

#include "app_config.h"
#include "app_types.h"
#include "brimlo/brimlo_impl.h"
#include "message_kind.h"
#include "models/producto.h"
#include "screens/backup/automatic_backup.h"
#include "screens/start_up_error.h"
#include "shop_boxes.h"
#include "start_up.h"
#include "widgets/accessible_items.h"

namespace quilvo {

MyApp* MyApp::current_ = nullptr;

namespace {

constexpr char kIconFontResource[] = ":/fonts/MaterialIcons-Regular.ttf";
constexpr char kIconFontFamily[] = "Material Icons";
constexpr const char* kTextFontResources[] = {":/fonts/DejaVuSans.ttf", ":/fonts/DejaVuSans-Bold.ttf",
                                              ":/fonts/DejaVuSansMono.ttf", ":/fonts/DejaVuSansMono-Bold.ttf"};
constexpr char kTextFontFamily[] = "DejaVu Sans";
constexpr char kMonospaceFontFamily[] = "DejaVu Sans Mono";

// The text fonts travel with the program: Windows has no DejaVu, and the font
// it would pick instead differs between machines (under Wine, a serif); nor
// does it know the family "monospace" that the reports ask for.
void useTextFonts() {
  for (const char* resource : kTextFontResources)
    if (QFontDatabase::addApplicationFont(resource) < 0) qWarning("Cannot load the text font %s", resource);
  QFont::insertSubstitution(QStringLiteral("monospace"), QString::fromLatin1(kMonospaceFontFamily));
  QFont font = QGuiApplication::font();
  // Built on the current font, so its size stays and only the family changes.
  font.setFamilies({QString::fromLatin1(kTextFontFamily)});
  QGuiApplication::setFont(font);
}

QVariantMap argumentsAsProperties(const QVariantMap& arguments) {
  if (arguments.isEmpty()) return {};
  return {{"routeArguments", arguments}};
}

}  // namespace

MyApp::MyApp(Platform& platform, QObject* parent)
    : QObject(parent), platform_(platform), navigator_(new Navigator(routeTable(), this)), newsUrl_(config::newsUrl()) {
  // Throwing leaves current_ on the first instance, because the destructor does not run for an
  // object whose constructor threw.
  if (current_) throw std::logic_error("Only one MyApp may exist at a time");
  current_ = this;
}

MyApp::~MyApp() { current_ = nullptr; }

MyApp* MyApp::create(QQmlEngine* qmlEngine, QJSEngine* jsEngine) {
  Q_UNUSED(jsEngine);
  if (!current_) qFatal("MyApp must be created before QML uses it");
  // The object belongs to C++ (main keeps it on its stack), so the QML engine must not delete the
  // singleton it gets here.
  QJSEngine::setObjectOwnership(current_, QJSEngine::CppOwnership);
  current_->navigator_->setEngine(qmlEngine);
  return current_;
}

QString MyApp::title() const { return QString::fromUtf8(config::kAppTitle); }

QUrl MyApp::contactMailLink() const { return config::contactMailLink(); }

QString MyApp::iconFont() const { return QString::fromLatin1(kIconFontFamily); }

void MyApp::setNewsUrl(const QUrl& url) {
  if (url == newsUrl_) return;
  newsUrl_ = url;
  emit newsUrlChanged();
}

RouteTable MyApp::routeTable() {
  RouteTable routes;
  routes["/"] = {"SalesScreen.qml", argumentsAsProperties, "Ventas"};
  routes["/products"] = {"ProductListScreen.qml",
                         [](const QVariantMap& arguments) {
                           QVariantMap properties = argumentsAsProperties(arguments);
                           // The arguments sit under their own key, so none of them can replace
                           // productsBox.
                           properties["productsBox"] = QVariant::fromValue(ShopBoxes().products());
                           return properties;
                         },
                         "Productos"};
  routes["/reports"] = {"ReportsScreen.qml", argumentsAsProperties, "Informes"};
  routes["/cart"] = {"CartScreen.qml", argumentsAsProperties, "Elegir Productos"};
  routes["/edit_sale"] = {"EditSaleScreen.qml", argumentsAsProperties, "Editar Venta"};
  routes["/settings"] = {"SettingsScreen.qml", argumentsAsProperties, "Ajustes"};
  routes["/notifications"] = {"NotificationsScreen.qml", argumentsAsProperties, "Novedades"};
  return routes;
}

QLocale MyApp::appLocale() { return QLocale(QLocale::Spanish, QLocale::Spain); }

std::vector<QLocale> MyApp::supportedLocales() {
  return {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Spanish, QLocale::Spain)};
}

int MyApp::applyApplicationSettings(QCoreApplication& app) {
  QLocale::setDefault(appLocale());
  QCoreApplication::setApplicationName(title());
  QGuiApplication::setApplicationDisplayName(title());
  installAccessibleItems();

  int loaded = 0;
  const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  for (const char* catalogue : {"qtbase", "qtdeclarative"}) {
    auto translator = std::make_unique<QTranslator>();
    // Installing does not transfer ownership, so translators_ keeps each installed one alive. A
    // catalogue that fails is only warned about: with qtbase found and qtdeclarative missing, the
    // result is 1.
    if (translator->load(appLocale(), catalogue, "_", dir) && app.installTranslator(translator.get())) {
      translators_.push_back(std::move(translator));
      ++loaded;
    } else {
      qWarning("Spanish translations '%s' not found in %s", catalogue, qPrintable(dir));
    }
  }

  // Once per process: the font database and the style outlive this object,
  // and the style cannot change after the first QML engine used it.
  static const bool styled = [] {
    if (QFontDatabase::addApplicationFont(kIconFontResource) < 0) qWarning("Cannot load the icon font");
    useTextFonts();
    QQuickStyle::setStyle("Material");
    return true;
  }();
  Q_UNUSED(styled);
  return loaded;
}

bool MyApp::show(QQmlApplicationEngine& engine) {
  navigator_->setEngine(&engine);
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));  // where `import Quilvo` is found
  engine.load(QUrl(QString(kQmlModuleRoot) + "Main.qml"));
  if (engine.rootObjects().isEmpty()) return false;
  // Main.qml shows screens by following the navigator's signals, so it must be loaded before the
  // first screen is requested.
  navigator_->resetToRoot();
  return true;
}

bool MyApp::showStartUpError(QQmlApplicationEngine& engine, StartUpError& failure) {
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
  // Initial properties are applied while the root object is created, so they have to be set before
  // load.
  engine.setInitialProperties({{"failure", QVariant::fromValue(static_cast<QObject*>(&failure))}});
  engine.load(QUrl(QString(kQmlModuleRoot) + "StartUpErrorWindow.qml"));
  return !engine.rootObjects().isEmpty();
}

void MyApp::showMessage(const QString& text, const QString& kind) {
  forgetUndo();
  emit messageRequested(text, kind);
}

void MyApp::offerUndo(QObject* owner, const QJSValue& undo) {
  // undoOwner_ is a QPointer, so the offer lapses by itself once the owner is destroyed. An undo
  // that is not callable is stored but does not count as offered.
  undoOwner_ = owner;
  undo_ = undo;
  emit undoOfferedChanged();
}

void MyApp::undo() {
  if (!undoOffered()) return;
  // The slot is emptied before the call: a second press finds nothing to run, and a message or new
  // offer made by the undo function itself is not wiped afterwards.
  QJSValue undo = std::exchange(undo_, QJSValue());
  undoOwner_.clear();
  emit undoOfferedChanged();
  const QJSValue result = undo.call();
  if (result.isError()) qWarning().noquote() << "Deshacer:" << result.toString();
}

void MyApp::forgetUndo() {
  // A destroyed owner leaves undo_ set, so both are tested; only an empty slot returns without a
  // signal.
  if (!undoOwner_ && undo_.isUndefined()) return;
  undoOwner_.clear();
  undo_ = QJSValue();
  emit undoOfferedChanged();
}

void MyApp::salesShown(QQuickWindow* window) {
  // A null window does not use up the one accepted call.
  if (salesShown_ || !window) return;
  salesShown_ = true;
  // frameSwapped comes from the render thread; queued, it arrives here.
  connect(window, &QQuickWindow::frameSwapped, this, &MyApp::announceFirstCards,
          Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
  // Whichever comes first wins: with a frame after 40 ms, the timer at 10000 ms finds
  // firstCardsAnnounced_ set and does nothing.
  QTimer::singleShot(kFirstCardsFallbackMs, this, &MyApp::announceFirstCards);
  // Requests a frame, since a window with nothing to redraw might not swap one.
  window->update();
}

void MyApp::announceFirstCards() {
  if (firstCardsAnnounced_) return;
  firstCardsAnnounced_ = true;
  emit firstCardsShown();
}

void MyApp::setAutomaticBackup(AutomaticBackup* backup) {
  if (automaticBackup_) {
    // Cuts both directions, including the lambda below, whose context is this object. A replaced
    // backup is then neither started nor heard, and setting the same one twice does not double its
    // messages.
    disconnect(this, nullptr, automaticBackup_, nullptr);
    disconnect(automaticBackup_, nullptr, this, nullptr);
  }
  automaticBackup_ = backup;
  if (!backup) return;
  // firstCardsShown is emitted once, so a backup set after it is not started by this connection.
  connect(this, &MyApp::firstCardsShown, backup, &AutomaticBackup::start);
  connect(backup, &AutomaticBackup::failed, this,
          [this](const QString& message) { showMessage(message, MessageKind::Error); });
  connect(backup, &AutomaticBackup::written, this, &MyApp::automaticBackupWritten);
}

}  // namespace quilvo
