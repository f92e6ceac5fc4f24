// Shots of what a user meets around start-up: a message bar over the sales
// screen (the floating button risen above it) and the start-up error window.

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtTest>
#include <stdexcept>

#include "screens/start_up_error.h"
#include "screenshots.h"

QUILVO_SHOT(sales_with_message_bar) {
  shot.settle(1600);
  shot.app().showMessage(QStringLiteral("Venta guardada"), QStringLiteral("success"));
  shot.settle(600);
  shot.save("sales_with_message_bar");
}

QUILVO_SHOT(start_up_error) {
  const std::string documents = QDir(shot.env().documentsDir()).absolutePath().toStdString();
  quilvo::StartUpError failure(quilvo::StartUpProgress{documents, "sales"},
                               "Cannot read, unknown typeId: 13. Did you forget to register an adapter?");
  QQmlApplicationEngine engine;
  if (!shot.app().showStartUpError(engine, failure)) throw std::runtime_error("the error window did not load");
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
  if (!window || !QTest::qWaitForWindowExposed(window)) throw std::runtime_error("the error window did not show");
  shot.settle();
  shot.save("start_up_error", *window);
}
