#pragma once

#include <QtQml/qqmlregistration.h>

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <map>
#include <vector>

namespace quilvo {

/// One named screen.
struct Route {
  /// The screen's QML file in the module "Quilvo", e.g. "SalesScreen.qml".
  QString qmlFile;
  /// The initial properties of a new screen, from the arguments of the push.
  /// Runs at each push; may throw, which fails the push (nothing is shown).
  std::function<QVariantMap(const QVariantMap& arguments)> build;
  /// The title of the placeholder shown while `qmlFile` does not exist.
  QString placeholderTitle;
};

using RouteTable = std::map<QString, Route>;

/// The stack of screens, driven by route names. It keeps the routes and the
/// result handlers; the window's StackView shows the screens by following the
/// signals (Main.qml). Screens reach it as MyApp.navigator:
///
///   MyApp.navigator.push("/cart", {}, function(result) { state.load() })
///   MyApp.navigator.pop()            // back arrow, or pop(result)
///
/// C++ code calls pushRoute() with a std::function for the result.
class Navigator : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The navigator belongs to MyApp")
  Q_PROPERTY(int depth READ depth NOTIFY depthChanged)
  Q_PROPERTY(QString currentRoute READ currentRoute NOTIFY depthChanged)

 public:
  using ResultHandler = std::function<void(const QVariant& result)>;

  explicit Navigator(RouteTable routes, QObject* parent = nullptr);
  ~Navigator() override;

  int depth() const { return static_cast<int>(stack_.size()); }
  QString currentRoute() const { return stack_.empty() ? QString() : stack_.back().route; }
  const RouteTable& routes() const { return routes_; }

  /// Shows `route` on top of the current screen. `onResult` runs when that
  /// screen is popped, with the result it was popped with (an invalid QVariant
  /// when none). Throws std::invalid_argument for an unknown route and lets
  /// the route builder's failure through; nothing is pushed then.
  void pushRoute(const QString& route, const QVariantMap& arguments = {}, ResultHandler onResult = {});

  /// pushRoute for QML: `onResult` is a JS function taking the result. A
  /// failure becomes a JS error thrown at the caller.
  Q_INVOKABLE void push(const QString& route, const QVariantMap& arguments = {}, const QJSValue& onResult = {});

  /// Closes the top screen and hands `result` to its push's handler. The first
  /// screen ("/") is never popped.
  Q_INVOKABLE void pop(const QVariant& result = QVariant());

  /// Removes every screen and shows "/" anew (after a restore of the
  /// database); pending result handlers are dropped.
  Q_INVOKABLE void resetToRoot();

  /// The URL of the QML file that shows `route`: the route's own file when it
  /// exists in the module, PlaceholderScreen.qml otherwise.
  QUrl componentUrl(const QString& route) const;

  /// The engine that receives JS errors of push().
  void setEngine(QQmlEngine* engine) { engine_ = engine; }

 signals:
  /// Main.qml pushes `component` with `properties` onto its StackView.
  void pushRequested(const QUrl& component, const QVariantMap& properties);
  void popRequested();
  /// Main.qml clears its StackView and pushes `component`.
  void resetRequested(const QUrl& component, const QVariantMap& properties);
  void depthChanged();

 private:
  struct Entry {
    QString route;
    ResultHandler onResult;
  };
  QVariantMap buildProperties(const QString& route, const QVariantMap& arguments) const;

  RouteTable routes_;
  std::vector<Entry> stack_;
  QPointer<QQmlEngine> engine_;
};

/// Where the QML files of the module "Quilvo" are served from.
inline constexpr char kQmlModuleRoot[] = "qrc:/qt/qml/Quilvo/";

}  // namespace quilvo
