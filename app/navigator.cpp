/*
 * Keeps the logical stack of routes and tells the window by signals what to show; it creates no
 * screen itself. A push resolves the route to a QML file, builds the screen's properties, stores
 * the entry and then emits. A pop undoes this and runs the stored result handler last. Steps that
 * can throw come before the stack changes, so a failed push or reset leaves the stack as it was.
 */
#include "navigator.h"

#include <QFile>
#include <QQmlEngine>
#include <stdexcept>

#include "platform/qt_event_loop.h"

namespace quilvo {

namespace {

constexpr char kHomeRoute[] = "/";

/// ":/qt/qml/Quilvo/<file>": the module root without its "qrc" scheme.
QString resourcePath(const QString& qmlFile) { return QString(kQmlModuleRoot).mid(3) + qmlFile; }

}  // namespace

Navigator::Navigator(RouteTable routes, QObject* parent) : QObject(parent), routes_(std::move(routes)) {}

Navigator::~Navigator() = default;

// "/cart" gives qrc:/qt/qml/Quilvo/CartScreen.qml when that resource exists, and the placeholder's
// URL otherwise.
QUrl Navigator::componentUrl(const QString& route) const {
  auto it = routes_.find(route);
  if (it == routes_.end()) throw std::invalid_argument("Unknown route: " + route.toStdString());
  const QString file =
      QFile::exists(resourcePath(it->second.qmlFile)) ? it->second.qmlFile : QStringLiteral("PlaceholderScreen.qml");
  return QUrl(QString(kQmlModuleRoot) + file);
}

// The route's builder runs even when the placeholder is shown, so its failure still stops the
// push; extra properties such as productsBox are then dropped.
QVariantMap Navigator::buildProperties(const QString& route, const QVariantMap& arguments) const {
  const Route& r = routes_.at(route);
  QVariantMap properties = r.build ? r.build(arguments) : QVariantMap();
  if (componentUrl(route).fileName() == QLatin1String("PlaceholderScreen.qml")) {
    // The placeholder knows only these two properties.
    QVariantMap placeholder{{"title", r.placeholderTitle}};
    if (properties.contains("routeArguments")) placeholder["routeArguments"] = properties["routeArguments"];
    properties = placeholder;
  }
  return properties;
}

void Navigator::pushRoute(const QString& route, const QVariantMap& arguments, ResultHandler onResult) {
  const QUrl url = componentUrl(route);  // throws for an unknown route
  const QVariantMap properties = buildProperties(route, arguments);
  // Stored before the signals, so that slots they call directly already see the new depth and
  // currentRoute.
  stack_.push_back({route, std::move(onResult)});
  emit pushRequested(url, properties);
  emit depthChanged();
}

void Navigator::push(const QString& route, const QVariantMap& arguments, const QJSValue& onResult) {
  ResultHandler handler;
  if (onResult.isCallable()) {
    handler = [onResult, this](const QVariant& result) {
      QJSValue callback = onResult;
      // engine_ becomes null once the engine is destroyed; the callback then receives undefined.
      QJSValue value = engine_ ? engine_->toScriptValue(result) : QJSValue();
      QJSValue outcome = callback.call({value});
      if (outcome.isError()) qWarning("Navigator: result handler failed: %s", qPrintable(outcome.toString()));
    };
  }
  try {
    pushRoute(route, arguments, std::move(handler));
  } catch (...) {
    // A C++ exception must not pass through the QML call, so it ends here as a JS error, or as a
    // warning without an engine.
    const QString message = QString::fromStdString(describeError(std::current_exception()));
    if (engine_)
      engine_->throwError(message);
    else
      qWarning("Navigator: %s", qPrintable(message));
  }
}

void Navigator::pop(const QVariant& result) {
  if (stack_.size() <= 1) return;
  // Moved out first, because the handler may itself push or pop and so change stack_.
  Entry top = std::move(stack_.back());
  stack_.pop_back();
  emit popRequested();
  emit depthChanged();
  if (top.onResult) top.onResult(result);
}

void Navigator::resetToRoot() {
  const QUrl url = componentUrl(kHomeRoute);
  const QVariantMap properties = buildProperties(kHomeRoute, {});
  stack_.clear();
  stack_.push_back({kHomeRoute, {}});
  emit resetRequested(url, properties);
  emit depthChanged();
}

}  // namespace quilvo
