// Shots of what a user meets around start-up: the message bars over the
// sales screen (the floating button risen above them) and the start-up error
// window.

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <stdexcept>

#include "screens/start_up_error.h"
#include "screenshots.h"

// As the new-sale screen leaves it: the plain bar across the bottom edge.
QUILVO_SHOT(sales_with_message_bar) {
  shot.settle(1600);
  shot.app().showMessage(QStringLiteral("Venta guardada"), QString());
  shot.settle(600);
  shot.save("sales_with_message_bar");
}

// A card swiped away: the red bar floating above the bottom edge, with "Deshacer".
QUILVO_SHOT(sales_sale_deleted) {
  shot.settle(1600);
  QObject* state = shot.currentScreen()->property("state").value<QObject*>();
  QQuickItem* card = shot.find("saleCard_0");
  if (!state || !card) throw std::runtime_error("no sale card");
  QMetaObject::invokeMethod(state, "_deleteSale", Q_ARG(QString, card->property("saleId").toString()));
  shot.settle(600);
  shot.save("sales_sale_deleted");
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
