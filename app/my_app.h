#pragma once

#include <QtQml/qqmlregistration.h>

#include <QJSValue>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QTranslator>
#include <QUrl>
#include <memory>
#include <vector>

#include "message_kind.h"
#include "navigator.h"
#include "platform/platform.h"

class QJSEngine;
class QQmlEngine;
class QQmlApplicationEngine;
class QCoreApplication;

namespace quilvo {

class StartUpError;
class AutomaticBackup;

/// The application object: title, language settings, the route table with
/// its navigator, and the window's message bar. It has no state of its own
/// beyond these fixed settings.
///
/// QML sees the one live instance as the singleton `MyApp` (import Quilvo):
///   MyApp.navigator        the Navigator (push/pop by route name)
///   MyApp.platform         the platform facilities, for C++ state objects
///   MyApp.contactMailLink  "mailto:" + the contact address, for the drawer
///   MyApp.iconFont         family of the Material Icons font (see Icon.qml)
///   MyApp.newsUrl          where the news screen downloads from (the
///                          program's setting; tests point it elsewhere)
///   MyApp.showMessage(text, kind)   the message bar at the bottom of the
///       window: kind "success" (green, check icon), "error" (red, error
///       icon), "alert" (red, text only) or "" (neutral). It belongs to the
///       window, so it stays visible while the screen that asked for it
///       closes.
///   MyApp.offerUndo(owner, undo)    the message just shown carries
///       "Deshacer" (Ctrl+Z) until it goes or another message replaces it;
///       pressed, it runs `undo` once, if `owner` still lives.
///   MyApp.undoOffered / MyApp.undo() / MyApp.forgetUndo()  for the bar.
///   MyApp.salesShown(window)        the sales screen's cards are known;
///       the next frame of `window` shows them (see firstCardsShown)
///
/// Exactly one MyApp may exist at a time; it must be created before QML first
/// uses `MyApp` and outlive the QML engine's use of it. `platform` must
/// outlive it.
class MyApp : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(quilvo::Navigator* navigator READ navigator CONSTANT)
  Q_PROPERTY(quilvo::Platform* platform READ platform CONSTANT)
  Q_PROPERTY(QUrl contactMailLink READ contactMailLink CONSTANT)
  Q_PROPERTY(QString iconFont READ iconFont CONSTANT)
  Q_PROPERTY(QUrl newsUrl READ newsUrl WRITE setNewsUrl NOTIFY newsUrlChanged)
  Q_PROPERTY(bool undoOffered READ undoOffered NOTIFY undoOfferedChanged)

 public:
  explicit MyApp(Platform& platform, QObject* parent = nullptr);
  ~MyApp() override;

  /// The QML singleton: the live instance, owned by C++.
  static MyApp* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);
  static MyApp* instance() { return current_; }

  QString title() const;
  Navigator* navigator() const { return navigator_; }
  Platform* platform() const { return &platform_; }
  QUrl contactMailLink() const;
  QString iconFont() const;
  QUrl newsUrl() const { return newsUrl_; }
  void setNewsUrl(const QUrl& url);

  /// The route table: "/", "/products", "/cart", "/edit_sale", "/settings",
  /// "/notifications". "/products" gives its screen the open "products" box as
  /// property `productsBox` (a BoxPtr), looked up at each push, so the push
  /// fails with the store root's error while that box is closed. Routes pushed
  /// with arguments give them to the screen as property `routeArguments`
  /// (e.g. {"sale": <record>} for "/edit_sale").
  static RouteTable routeTable();

  /// The fixed locale: Spanish as spoken in Spain, whatever the system says.
  static QLocale appLocale();
  /// The locales the program knows, in order: en-US, es-ES.
  static std::vector<QLocale> supportedLocales();

  /// Fixes the locale, names the application, installs Qt's Spanish
  /// translations (qtbase, qtdeclarative) and the icon font, and selects the
  /// Material style. Call once, before any window exists. Gives how many
  /// translation files were loaded.
  int applyApplicationSettings(QCoreApplication& app);

  /// Loads Main.qml into `engine` and shows route "/". False when the window
  /// could not be created.
  bool show(QQmlApplicationEngine& engine);

  /// Loads StartUpErrorWindow.qml into `engine`, showing `failure` (which
  /// must outlive the window) instead of the main window. False when the
  /// window could not be created.
  bool showStartUpError(QQmlApplicationEngine& engine, StartUpError& failure);

  /// Shows `text` on the message bar; any undo offered before is dropped.
  Q_INVOKABLE void showMessage(const QString& text, const QString& kind = QString());
  void showMessage(const QString& text, MessageKind kind) { showMessage(text, messageKindName(kind)); }
  /// Attaches `undo` (a function) to the message showing now.
  Q_INVOKABLE void offerUndo(QObject* owner, const QJSValue& undo);
  bool undoOffered() const { return undoOwner_ && undo_.isCallable(); }
  /// Runs the offered undo, at most once.
  Q_INVOKABLE void undo();
  /// The message has gone: what it offered to undo stands.
  Q_INVOKABLE void forgetUndo();

  /// The first call (later ones do nothing) waits for the next frame of
  /// `window` and then emits firstCardsShown; a window that draws no frame
  /// (minimised at start) gets it after kFirstCardsFallbackMs.
  Q_INVOKABLE void salesShown(QQuickWindow* window);
  static constexpr int kFirstCardsFallbackMs = 10'000;

  /// Starts `backup` once the first frame with cards has shown and shows its
  /// failures on the window's message bar. `backup` must outlive this object;
  /// nullptr (the default) makes no automatic copies.
  void setAutomaticBackup(AutomaticBackup* backup);
  AutomaticBackup* automaticBackup() const { return automaticBackup_; }

 signals:
  void messageRequested(const QString& text, const QString& kind);
  /// Once per process: the first frame showing the sales screen's cards (or
  /// its empty state) was drawn.
  void firstCardsShown();
  /// The automatic backup wrote a copy (for the settings screen's line).
  void automaticBackupWritten();
  void newsUrlChanged();
  void undoOfferedChanged();

 private:
  static MyApp* current_;
  Platform& platform_;
  Navigator* navigator_;
  QUrl newsUrl_;
  QPointer<QObject> undoOwner_;
  QJSValue undo_;
  void announceFirstCards();

  bool salesShown_ = false;
  bool firstCardsAnnounced_ = false;
  AutomaticBackup* automaticBackup_ = nullptr;
  std::vector<std::unique_ptr<QTranslator>> translators_;
};

}  // namespace quilvo
