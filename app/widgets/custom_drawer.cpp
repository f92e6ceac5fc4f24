/*
 * Feeds the QML drawer through notifying properties. The constructor finds the settings box,
 * subscribes readHeader() to its changes and then reads the header once itself. Each later change
 * runs readHeader() again, which rebuilds title and picture together from the record or the
 * defaults. Launching the mail is a separate path that needs the platform set first.
 */
#include "widgets/custom_drawer.h"

#include <QVariantMap>
#include <stdexcept>

#include "brimlo/brimlo_impl.h"
#include "models/settings.h"
#include "platform/qt_event_loop.h"
#include "shop_boxes.h"
#include "start_up.h"

namespace quilvo {

namespace {

constexpr char kNoRecordTitle[] = "Quilvo (mini)";

QVariantMap entry(const char* icon, const char* title, const char* route) {
  return {{"icon", QString::fromUtf8(icon)}, {"title", QString::fromUtf8(title)}, {"route", QString::fromUtf8(route)}};
}

}  // namespace

BuildModernDrawer::BuildModernDrawer(QObject* parent) : QObject(parent) {
  try {
    settingsBox_ = ShopBoxes().settings();
    // The callback captures a bare `this`, so the destructor must take it off the box again.
    listener_ = settingsBox_->listenable().addListener([this] { readHeader(); });
  } catch (...) {
    printUnhandledError(std::current_exception());
    // With the box dropped, readHeader() takes the no-record path and the destructor has nothing
    // to unsubscribe.
    settingsBox_.reset();
  }
  readHeader();
}

BuildModernDrawer::~BuildModernDrawer() {
  if (settingsBox_ && listener_) settingsBox_->listenable().removeListener(*listener_);
}

void BuildModernDrawer::setMailLink(const QUrl& link) {
  // An unchanged link emits nothing, so QML bindings are not evaluated again for it.
  if (link == mailLink_) return;
  mailLink_ = link;
  emit mailLinkChanged();
}

void BuildModernDrawer::setPlatform(Platform* platform) {
  if (platform == platform_) return;
  platform_ = platform;
  emit platformChanged();
}

QString BuildModernDrawer::subtitle() const { return QStringLiteral("Sistema de Ventas"); }

QVariantList BuildModernDrawer::entries() {
  return {entry("attach_money", "Ventas", "/"), entry("inventory_2", "Productos", "/products"),
          entry("insert_chart", "Informes", "/reports"), entry("notifications", "Notificaciones", "/notifications"),
          entry("settings", "Ajustes", "/settings")};
}

QUrl BuildModernDrawer::builtInPicture() { return QUrl(QStringLiteral("qrc:/assets/drawer_background.png")); }

void BuildModernDrawer::readHeader() {
  std::shared_ptr<AppSettings> settings;
  // The pointer can outlive the box's open state, hence the isOpen() check on every read.
  if (settingsBox_ && settingsBox_->isOpen()) settings = settingsBox_->getAs<AppSettings>(brimlo::BoxKey(kSettingsKey));

  QString title = QString::fromUtf8(kNoRecordTitle);
  QUrl picture = builtInPicture();
  if (settings) {
    title = QString::fromStdString(settings->businessName());
    if (settings->backgroundImagePath()) {
      picture = QUrl::fromLocalFile(QString::fromStdString(*settings->backgroundImagePath()));
    }
  }
  headerTitle_ = title;
  headerPicture_ = picture;
  // One signal serves both properties, so both are assigned before it is emitted.
  emit headerChanged();
}

brimlo::Future<void> BuildModernDrawer::_launchEmail() {
  if (!platform_) throw std::runtime_error("The drawer has no platform facilities");
  // Taken before the wait, so the error names the link asked for even if setMailLink() runs
  // meanwhile.
  const QString link = mailLink_.toString();
  const bool opened = co_await platform_->urlLauncher().launchUrl(mailLink_);
  if (!opened) throw std::runtime_error("Could not launch " + link.toStdString());
}

void BuildModernDrawer::launchEmail() { reportUnhandledFailure(_launchEmail()); }

}  // namespace quilvo
