// Shots of the states the other files leave out: the empty catalogue, the
// edit-sale drop-down of products opened, the bottom of the settings screen
// with its information box, and the news screen while it downloads and when
// there is no news to show.

#include <QQuickItem>
#include <stdexcept>

#include "screenshots.h"
#include "support/tiny_http_server.h"

QUILVO_SHOT(products_empty) {
  auto box = shot.env().productsBox();
  shot.env().await(box->deleteAll(box->keys()));
  shot.navigator().pushRoute("/products");
  shot.settle();
  shot.save("products_empty");
}

QUILVO_SHOT(edit_sale_product_choices) {
  shot.settle(1600);
  shot.click(shot.required("saleCard_0"));
  shot.settle();
  shot.click(shot.required("addItemFabButton", shot.currentScreen()));
  shot.settle();
  shot.click(shot.required("productCombo"));
  shot.settle();
  shot.save("edit_sale_product_choices");
}

QUILVO_SHOT(settings_screen_bottom) {
  shot.navigator().pushRoute("/settings");
  shot.settle();
  shot.scrollToEnd("settingsBody");
  shot.save("settings_screen_bottom");
}

QUILVO_SHOT(news_downloading) {
  quilvo::testing::TinyHttpServer server;
  server.silent = true;
  shot.app().setNewsUrl(server.url());
  shot.navigator().pushRoute("/notifications");
  shot.settle();
  shot.save("news_downloading");
}

QUILVO_SHOT(news_none) {
  quilvo::testing::TinyHttpServer server;
  server.answer = quilvo::testing::TinyHttpServer::response(404, "Not Found", "");
  shot.app().setNewsUrl(server.url());
  shot.navigator().pushRoute("/notifications");
  shot.settle(1500);
  shot.save("news_none");
}
