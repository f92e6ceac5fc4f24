// Every screen's own texts as the window draws them: for each screen, dialog
// and state a row of the texts that must show exactly as written (in mixed
// case, not cut short), texts that must not show, and the accessible names
// of its controls, which is how a screen reader and the desktop's automation
// find them. Also the fixed language settings.

#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickTextDocument>
#include <QtTest>
#include <functional>
#include <map>

#include "app_types.h"
#include "support/app_test_env.h"
#include "support/screen_fixtures.h"

using brimlo::DateTime;
using quilvo::testing::AppTestEnvironment;
using quilvo::testing::AppTestWindow;
using quilvo::testing::item;
using quilvo::testing::makeProduct;
using quilvo::testing::makeSale;

namespace {

// Matches by class name because Qt keeps these item classes in private headers. inherits() also
// accepts types derived from them, such as the text fields built on QQuickTextInput.
bool isTextItem(const QQuickItem* candidate) {
  return candidate->inherits("QQuickText") || candidate->inherits("QQuickTextEdit") ||
         candidate->inherits("QQuickTextInput");
}

// The text as drawn: a Markdown document as its plain text, and with the
// font's capitalisation applied.
QString drawnText(const QQuickItem* text) {
  QString shown = text->property("text").toString();
  if (text->inherits("QQuickTextEdit") && text->property("textFormat").toInt() == 3 /* MarkdownText */) {
    // When the item gives no document, the value of the text property read above is kept.
    if (auto* document = text->property("textDocument").value<QQuickTextDocument*>())
      shown = document->textDocument()->toPlainText();
  }
  // Capitalisation is a font setting that leaves the text property as it was. A label "Guardar"
  // drawn as "GUARDAR" must come back in capitals, or the check for mixed case would pass wrongly.
  const auto font = text->property("font").value<QFont>();
  if (font.capitalization() == QFont::AllUppercase) return shown.toUpper();
  if (font.capitalization() == QFont::AllLowercase) return shown.toLower();
  return shown;
}

// Every text shown under `root`: visible, not transparent, not an icon and
// not cut short with an ellipsis.
void collectShownTexts(const QQuickItem* root, const QString& iconFont, QStringList& out) {
  // isVisible() already takes the ancestors into account, but opacity() is the item's own value.
  // Leaving here without visiting the children is what makes a transparent parent hide everything
  // below it.
  if (!root->isVisible() || root->opacity() <= 0) return;
  // Icons are text items too, drawn with glyphs of the icon font, hence the test on the family.
  // Edits and inputs have no "truncated" property; the invalid value reads as false, so they are
  // kept.
  if (isTextItem(root) && root->property("font").value<QFont>().family() != iconFont &&
      !root->property("truncated").toBool())
    out << drawnText(root);
  for (const QQuickItem* child : root->childItems()) collectShownTexts(child, iconFont, out);
}

// Starts at the window's content item and not at the current screen, so that open dialogs and the
// drawer count as well. Any other screen still visible in the stack would add its texts too.
QStringList shownTexts(AppTestWindow& window) {
  QStringList texts;
  collectShownTexts(window.window().contentItem(), window.app().iconFont(), texts);
  return texts;
}

// Accessible is an attached QML object, which property() cannot reach by a dotted name. The
// expression is therefore evaluated in the target's own QML context. If it fails, the invalid
// result turns into an empty name or false at the callers.
QVariant accessible(QQuickItem* target, const char* property) {
  QQmlExpression value(qmlContext(target), target, QStringLiteral("Accessible.") + property);
  return value.evaluate();
}

QString accessibleName(QQuickItem* target) { return accessible(target, "name").toString(); }

// Throws instead of returning null, so that a misspelt property name is reported by name and the
// callers can use the result unchecked.
QObject* screenProperty(AppTestWindow& window, const char* name) {
  auto* found = window.currentScreen()->property(name).value<QObject*>();
  if (!found) throw std::runtime_error(std::string("the screen has no ") + name);
  return found;
}

// Opens the popup through its own method, with no button involved. The function returns void
// because QTRY_VERIFY leaves with a plain return. A failed wait marks the test as failed, but the
// caller goes on.
void openPopup(AppTestWindow& window, const char* name) {
  QObject* popup = screenProperty(window, name);
  QMetaObject::invokeMethod(popup, "open");
  QTRY_VERIFY(popup->property("opened").toBool());
}

void go(AppTestWindow& window, const QString& route, const QVariantMap& arguments = {}) {
  window.navigator().pushRoute(route, arguments);
  QTRY_VERIFY(window.stackIdle());
}

// The sale that the edit screen opens: Café x1 at 2 (cost 1.5) and Pan x3 at
// 1.5 (cost 0.8) on 5 March 2024, comment "mesa 2".
std::shared_ptr<Sale> editedSale() {
  // The arguments of a line are name, price, cost and quantity. The totals expected in the rows
  // follow from them: 2 x 1 + 1.5 x 3 = 6.50 in sales, and 0.5 x 1 + 0.7 x 3 = 2.60 in gains.
  return makeSale({SaleItem("Café", 2, 1.5, 1), SaleItem("Pan", 1.5, 0.8, 3)}, DateTime::local(2024, 3, 5, 14, 25),
                  "edited", "mesa 2");
}

// How a row sets up its screen: what the boxes hold before the window opens
// (the product "Pan" at 1.5, the edited sale; no settings record) and what
// is done in the window then.
struct Setup {
  bool withProduct = true;
  bool withSale = true;
  // The default does nothing but is a real function: screenTexts() calls act for every row, and an
  // empty std::function would throw there.
  std::function<void(AppTestEnvironment&, AppTestWindow&)> act = [](AppTestEnvironment&, AppTestWindow&) {};
};

// Reads from whichever screen is current, so it has to be called while the sales screen is on top.
QObject* salesState(AppTestWindow& window) { return screenProperty(window, "state"); }

// Takes the first sale of the box, so it may only be used by rows that leave withSale on. The
// route gets the record itself as its "sale" argument.
void openEditedSale(AppTestEnvironment& env, AppTestWindow& window) {
  go(window, "/edit_sale", {{"sale", quilvo::recordToVariant(env.salesBox()->getAt(0).recordAs<Sale>())}});
}

// Each key must equal the name of a row in screenTexts_data() to the letter, because the test
// looks its setup up by that name. The map is built once and shared; its actions capture nothing
// and get the environment and window of their own row.
const std::map<QString, Setup>& setups() {
  static const std::map<QString, Setup> all = {
      {"sales, none", {.withSale = false}},
      {"sales",
       {.act =
            [](AppTestEnvironment& env, AppTestWindow& window) {
              // Four lines, so that the card must shorten its list: the first two are drawn and
              // the others become "+2 más...". The sale comes to 1 + 1 + 1 + 2 x 2 = 7.00, and
              // with costs of 0 all of it is gain.
              env.await(env.salesBox()->add(makeSale({SaleItem("té", 1, 0, 1), SaleItem("pan", 1, 0, 1),
                                                      SaleItem("zumo", 1, 0, 1), SaleItem("agua", 2, 0, 2)},
                                                     DateTime::local(2024, 3, 15, 9), "four")));
              // The sale went into the box after the window had opened, so the list is loaded
              // again before its texts are read.
              QMetaObject::invokeMethod(salesState(window), "_loadSales");
            }}},
      {"sales, range",
       {.act =
            [](AppTestEnvironment&, AppTestWindow& window) {
              QMetaObject::invokeMethod(salesState(window), "setDateRangeDays", Q_ARG(QString, "2024-03-01"),
                                        Q_ARG(QString, "2024-03-15"));
            }}},
      {"drawer, no settings",
       {.act = [](AppTestEnvironment&,
                  AppTestWindow& window) { QMetaObject::invokeMethod(screenProperty(window, "drawer"), "open"); }}},
      {"new sale", {.act = [](AppTestEnvironment&, AppTestWindow& window) { go(window, "/cart"); }}},
      {"edit sale", {.act = openEditedSale}},
      {"edit sale, no lines",
       {.act =
            [](AppTestEnvironment& env, AppTestWindow& window) {
              openEditedSale(env, window);
              // Index 0 is removed both times. After the first removal "Pan" moves up from 1 to 0,
              // and counting with i would ask for a line that is no longer there.
              for (int i = 0; i < 2; ++i)
                QMetaObject::invokeMethod(screenProperty(window, "state"), "_removeItem", Q_ARG(int, 0));
            }}},
      {"edit sale, add dialog",
       {.act =
            [](AppTestEnvironment& env, AppTestWindow& window) {
              openEditedSale(env, window);
              window.click(item(window, "addItemFabButton"));
              QTRY_VERIFY(screenProperty(window, "addDialog")->property("opened").toBool());
            }}},
      {"edit sale, delete dialog",
       {.act =
            [](AppTestEnvironment& env, AppTestWindow& window) {
              openEditedSale(env, window);
              openPopup(window, "deleteDialog");
            }}},
      {"products, none",
       {.withProduct = false, .act = [](AppTestEnvironment&, AppTestWindow& window) { go(window, "/products"); }}},
      {"products", {.act = [](AppTestEnvironment&, AppTestWindow& window) { go(window, "/products"); }}},
      {"new product",
       {.act =
            [](AppTestEnvironment&, AppTestWindow& window) {
              go(window, "/products");
              window.click(item(window, "addProductButton"));
              QTRY_VERIFY(screenProperty(window, "dialog")->property("opened").toBool());
            }}},
      {"edit product",
       {.act =
            [](AppTestEnvironment&, AppTestWindow& window) {
              go(window, "/products");
              // The button is looked up inside the first row and not in the whole window, which
              // ties the click to the product "Pan".
              window.click(item(window, "editButton", item(window, "productRow_0")));
              QTRY_VERIFY(screenProperty(window, "dialog")->property("opened").toBool());
            }}},
      {"settings, no record",
       {.act =
            [](AppTestEnvironment&, AppTestWindow& window) {
              go(window, "/settings");
              // The body must be fully opaque first: while its opacity is 0, the collector skips
              // it together with everything inside it.
              QTRY_COMPARE(item(window, "settingsBody")->opacity(), 1.0);
            }}},
      {"news, unreachable",
       {.act =
            [](AppTestEnvironment&, AppTestWindow& window) {
              // Set before the screen is opened, so that its first load already uses this address.
              // It points at the machine itself, so the row depends on no outside network.
              window.app().setNewsUrl(QUrl("http://127.0.0.1:1/NOVEDADES.md"));
              go(window, "/notifications");
              // Only when loading has ended is the text the result of the failed fetch and not
              // something shown in the meantime.
              QTRY_VERIFY(!screenProperty(window, "state")->property("loading").toBool());
            }}},
  };
  return all;
}

}  // namespace

class ScreenTextsTest : public QObject {
  Q_OBJECT

 private slots:
  // Spanish as spoken in Spain whatever the machine says; English (US) and
  // Spanish (Spain) known, in that order.
  void languageSettings() {
    QCOMPARE(quilvo::MyApp::appLocale().name(), QStringLiteral("es_ES"));
    QStringList supported;
    for (const QLocale& locale : quilvo::MyApp::supportedLocales()) supported << locale.name();
    QCOMPARE(supported, (QStringList{"en_US", "es_ES"}));
  }

  // The texts in "shown" and "absent" are compared whole and with their case, never as parts.
  // "Agregar" can therefore be absent while "Agregar Producto" is shown, and "pan" and "Pan" are
  // two different texts.
  void screenTexts_data() {
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<QStringList>("names");  // objectName=accessible name

    QTest::newRow("sales, none") << QStringList{"Ventas", "¡Comienza tu primera venta!",
                                                "Toca el botón + para agregar una nueva venta"}
                                 << QStringList{"Ingresos Totales", "Ganancias", "Buscar ventas..."}
                                 << QStringList{"newSaleButton=Nueva Venta"};
    // The totals cover both sales: 6.50 + 7.00 = 13.50 in sales and 2.60 + 7.00 = 9.60 in gains.
    // "zumo" is the third line of its sale and must be hidden behind "+2 más...". No range is set,
    // so no filter line may show.
    QTest::newRow("sales") << QStringList{"Ventas", "Ingresos Totales",
                                          "$13.50", "Ganancias",
                                          "$9.60",  "Buscar ventas...",
                                          "té",     " x1",
                                          "pan",    "+2 más...",
                                          "15/3",   "$7.00",
                                          "Café",   "Pan",
                                          " x3",    "mesa 2",
                                          "5/3",    "$6.50"}
                           << QStringList{"¡Comienza tu primera venta!", "zumo", "Filtrado: 1/3 - 15/3"}
                           << QStringList{"newSaleButton=Nueva Venta", "searchField=Buscar ventas..."};
    QTest::newRow("sales, range") << QStringList{"Filtrado: 1/3 - 15/3"} << QStringList{}
                                  << QStringList{"newSaleButton=Nueva Venta"};
    QTest::newRow("drawer, no settings")
        << QStringList{"Quilvo (mini)",  "Sistema de Ventas", "Ventas",   "Productos", "Informes",
                       "Notificaciones", "Ajustes",           "Contacto", "Email"}
        << QStringList{} << QStringList{"drawerItem:/=Ventas",          "drawerItem:/products=Productos",
                                        "drawerItem:/reports=Informes", "drawerItem:/notifications=Notificaciones",
                                        "drawerItem:/settings=Ajustes", "drawerEmailLink=Email"};
    QTest::newRow("new sale") << QStringList{"Elegir Productos", "Comentario (opcional)", "Pan", "$1.50", "0",
                                             "Guardar Venta"}
                              << QStringList{} << QStringList{"saveSaleButton=Guardar Venta"};
    QTest::newRow("edit sale") << QStringList{"Editar Venta",
                                              "Fecha:",
                                              "2024-03-05",
                                              "Comentario",
                                              "mesa 2",
                                              "Total Ventas:",
                                              "$6.50",
                                              "Total Ganancias:",
                                              "$2.60",
                                              "Café",
                                              "1",
                                              "Pan",
                                              "3",
                                              "Agregar",
                                              "Guardar"}
                               << QStringList{"No hay productos en esta venta"}
                               << QStringList{"addItemFabButton=Agregar", "saveFabButton=Guardar",
                                              "commentField=Comentario"};
    // Both totals fall back to zero once the lines are gone, and the button for adding is a
    // different one, with a longer label, from that of a sale with lines.
    QTest::newRow("edit sale, no lines") << QStringList{"Editar Venta", "No hay productos en esta venta",
                                                        "Agregar Producto", "Guardar", "$0.00"}
                                         << QStringList{"Agregar", "Café"}
                                         << QStringList{"emptyAddButton=Agregar Producto", "saveFabButton=Guardar"};
    QTest::newRow("edit sale, add dialog")
        << QStringList{"Agregar Producto", "Producto", "Pan - $1.50", "1", "Cancelar", "Agregar"} << QStringList{}
        << QStringList{"productCombo=Producto", "dialogCancelButton=Cancelar", "dialogAddButton=Agregar"};
    QTest::newRow("edit sale, delete dialog")
        << QStringList{"Eliminar Venta", "¿Estás seguro de que quieres eliminar esta venta?", "Cancelar", "Eliminar"}
        << QStringList{} << QStringList{"deleteCancelButton=Cancelar", "deleteConfirmButton=Eliminar"};
    // The sale is still in the box here, and its card on the sales screen has a line "Pan". Its
    // absence thus also shows that the covered screen adds nothing to the collected texts.
    QTest::newRow("products, none") << QStringList{"Productos", "No hay productos"} << QStringList{"Pan"}
                                    << QStringList{};
    QTest::newRow("products") << QStringList{"Productos", "Pan", "$1.50"} << QStringList{"No hay productos"}
                              << QStringList{};
    QTest::newRow("new product") << QStringList{"Nuevo Producto", "Nombre", "Precio", "Costo", "Agregar"}
                                 << QStringList{"Guardar", "Cancelar"}
                                 << QStringList{"nameField=Nombre", "priceField=Precio", "costField=Costo",
                                                "dialogActionButton=Agregar"};
    // The price is expected as the plain number "1.5" that can be edited, not as the "$1.50" of
    // the product list.
    QTest::newRow("edit product") << QStringList{"Editar Producto", "Pan", "1.5", "Guardar"}
                                  << QStringList{"Agregar", "Cancelar"} << QStringList{"dialogActionButton=Guardar"};
    QTest::newRow("settings, no record") << QStringList{"Ajustes",
                                                        "Configuración del Negocio",
                                                        "Nombre del Negocio",
                                                        "Quilvo",
                                                        "Sin imagen seleccionada",
                                                        "Seleccionar Imagen de Fondo",
                                                        "Guardar Configuración",
                                                        "Gestión de Base de Datos",
                                                        "Crear Backup (ZIP Completo)",
                                                        "Recuperar DB desde ZIP",
                                                        "Información Importante",
                                                        "Los backups se guardan en la carpeta Documentos",
                                                        "El restore reemplaza toda la base de datos actual",
                                                        "La app se reiniciará automáticamente después del restore",
                                                        "Todavía no hay copias automáticas"}
                                         << QStringList{}
                                         << QStringList{"businessNameField=Nombre del Negocio",
                                                        "pickImageButton=Seleccionar Imagen de Fondo",
                                                        "saveSettingsButton=Guardar Configuración",
                                                        "backupButton=Crear Backup (ZIP Completo)",
                                                        "restoreButton=Recuperar DB desde ZIP"};
    QTest::newRow("news, unreachable") << QStringList{"Novedades", "No hay novedades aún"} << QStringList{}
                                       << QStringList{"newsText=No hay novedades aún"};
  }

  void screenTexts() {
    QFETCH(QStringList, shown);
    QFETCH(QStringList, absent);
    QFETCH(QStringList, names);
    // at() throws for a row without a setup, so a misspelt row name cannot pass as a row that
    // needs no preparation.
    const Setup& setup = setups().at(QString::fromUtf8(QTest::currentDataTag()));
    AppTestEnvironment env;
    // The records are stored before the window is created, so that the first screen already finds
    // them when it loads.
    if (setup.withProduct) env.await(env.productsBox()->add(makeProduct("Pan", 1.5, 0.8)));
    if (setup.withSale) env.await(env.salesBox()->add(editedSale()));
    AppTestWindow window(env);
    setup.act(env, window);
    // The wait needs an idle stack as well as the texts: during a transition two screens can be
    // visible at once, and their texts together could satisfy a row too early.
    const auto allShown = [&] {
      const QStringList texts = shownTexts(window);
      return window.stackIdle() &&
             std::all_of(shown.begin(), shown.end(), [&](const QString& text) { return texts.contains(text); });
    };
    (void)QTest::qWaitFor(allShown);  // the checks below say what is missing

    const QStringList texts = shownTexts(window);
    for (const QString& text : shown)
      QVERIFY2(texts.contains(text), qPrintable("not shown: \"" + text + "\"; shown: " + texts.join(" | ")));
    // Checked after the wait and after the expected texts were found. On a screen not yet loaded
    // every absent text would be missing, and the check would prove nothing.
    for (const QString& text : absent) QVERIFY2(!texts.contains(text), qPrintable("shown: \"" + text + "\""));
    for (const QString& pair : names) {
      // Splits at the first "=" only, the rest being the expected name.
      // "drawerItem:/products=Productos" gives the object "drawerItem:/products" and the name
      // "Productos".
      const QString objectName = pair.section('=', 0, 0);
      QCOMPARE(accessibleName(item(window, objectName)), pair.section('=', 1));
    }
  }

  // A card's item line is drawn as a name cut short if need be and its
  // quantity, but read out whole, as it reads on the screen: "café x2", not
  // "café" and " x2".
  void saleCardLineReadsWhole() {
    AppTestEnvironment env;
    env.await(env.salesBox()->add(makeSale({SaleItem("café", 1.5, 0, 2)}, DateTime::local(2024, 3, 5), "s")));
    AppTestWindow window(env);
    // The line is looked up inside the card and its parts inside the line, so that the name and
    // both parts belong to the same item.
    QQuickItem* line = item(window, "itemLine", item(window, "saleCard_0"));
    QCOMPARE(accessibleName(line), QStringLiteral("café x2"));
    // Both parts must be hidden from screen readers. Otherwise the quantity and the perhaps
    // shortened name would be read out again after the whole line.
    for (const char* part : {"itemName", "itemQuantity"})
      QVERIFY2(accessible(item(window, part, line), "ignored").toBool(), part);
  }
};

QTEST_MAIN(ScreenTextsTest)
#include "screen_texts_test.moc"
