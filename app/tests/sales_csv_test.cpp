// The CSV export: the file's exact bytes for a table of ledgers, Python's csv
// module reading it back, the dates of the local day west and east of UTC,
// and the export as the download button runs it (snapshot, replace, share,
// message, one export at a time, failures, a filtered screen).

#include "screens/export/sales_csv.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <random>

#include "brimlo/util/value.h"
#include "screens/export/sales_csv_export.h"
#include "screens/money.h"
#include "support/app_test_env.h"
#include "support/scoped_time_zone.h"
#include "support/screen_fixtures.h"

using brimlo::DateTime;
using quilvo::SalesCsvExport;
using quilvo::SaleSnapshot;
using quilvo::testing::AppTestEnvironment;
using quilvo::testing::AppTestWindow;
using quilvo::testing::item;
using quilvo::testing::makeSale;
using quilvo::testing::ScopedTimeZone;

Q_DECLARE_METATYPE(SaleSnapshot)

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
const QByteArray kHeader = "Fecha,Producto,Cantidad,Precio,Costo,Subtotal,Ganancia";

std::shared_ptr<const Sale> saleOn(int y, int m, int d, std::vector<SaleItem> items) {
  return makeSale(std::move(items), DateTime::local(y, m, d, 10, 30), "id");
}

QByteArray rows(std::initializer_list<const char*> lines) {
  QByteArray out = kHeader;
  for (const char* line : lines) out += QByteArray("\r\n") + line;
  return out;
}

// One sale at local midnight on each of `count` days from the given one.
SaleSnapshot midnights(int y, int m, int firstDay, int count) {
  SaleSnapshot sales;
  for (int d = firstDay; d < firstDay + count; ++d)
    sales.push_back(makeSale({SaleItem("x", 1, 0, 1)}, DateTime::local(y, m, d), "id"));
  return sales;
}

QByteArray midnightRows(std::initializer_list<const char*> days) {
  QByteArray out = kHeader;
  for (const char* day : days) out += QByteArray("\r\n") + day + ",x,1,1.00,0.00,1.00,1.00";
  return out;
}

QString exportPath(AppTestEnvironment& env) { return env.documentsDir() + "/ventas_export.csv"; }

// The two-decimal text worked out the long way: the exact decimal expansion
// of the double (to_chars with as many decimals as its binary fraction has),
// cut after two decimals, rounded up in magnitude when the rest is half a
// cent or more. NaN, infinities and magnitudes from 1e21 on are the fixed
// texts and the shortest form.
std::string twoDecimalsTheLongWay(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (std::abs(value) >= 1e21) return brimlo::doubleToString(value);
  int exponent = 0;
  std::frexp(value, &exponent);
  const int decimals = std::clamp(53 - exponent, 3, 1100);  // value * 2^(53 - exponent) is whole
  static char exact[1200];
  const auto end = std::to_chars(exact, exact + sizeof exact, value, std::chars_format::fixed, decimals).ptr;
  std::string text(exact, end);
  const bool negative = text[0] == '-';
  if (negative) text.erase(0, 1);
  const std::size_t point = text.find('.');
  const bool roundUp = text[point + 3] >= '5';
  text.resize(point + 3);
  for (std::size_t i = text.size(); roundUp && i-- > 0;) {
    if (text[i] == '.') continue;
    if (text[i] != '9') {
      ++text[i];
      break;
    }
    text[i] = '0';
    if (i == 0) text.insert(0, 1, '1');
  }
  return (negative ? "-" : "") + text;
}

std::string twoDecimals(double value) {
  std::string text;
  quilvo::appendTwoDecimals(text, value);
  return text;
}

QByteArray readAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

}  // namespace

class SalesCsvTest : public QObject {
  Q_OBJECT

 private slots:
  void wholeFile_data() {
    QTest::addColumn<SaleSnapshot>("sales");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("zone");  // empty: the zone the tests run in
    QTest::newRow("no sales: header only, no line ending") << SaleSnapshot{} << kHeader << QByteArray();
    QTest::newRow("a sale without lines gives no row")
        << SaleSnapshot{saleOn(2024, 3, 5, {})} << kHeader << QByteArray();
    QTest::newRow("the documented example") << SaleSnapshot{saleOn(2024, 3, 5, {SaleItem("Pan", 1.5, 0.8, 3)})}
                                            << rows({"2024-03-05,Pan,3,1.50,0.80,4.50,2.10"}) << QByteArray();
    QTest::newRow("three lines of one sale share its date")
        << SaleSnapshot{saleOn(
               2024, 12, 25, {SaleItem("Café", 1.2, 0.5, 2), SaleItem("Pan", 0.9, 0.3, 1), SaleItem("Zumo", 2, 1, 4)})}
        << rows({"2024-12-25,Café,2,1.20,0.50,2.40,1.40", "2024-12-25,Pan,1,0.90,0.30,0.90,0.60",
                 "2024-12-25,Zumo,4,2.00,1.00,8.00,4.00"})
        << QByteArray();
    QTest::newRow("sales in box order, not by date")
        << SaleSnapshot{saleOn(2024, 3, 9, {SaleItem("b", 1, 0, 1)}), saleOn(2023, 1, 2, {SaleItem("a", 1, 0, 1)})}
        << rows({"2024-03-09,b,1,1.00,0.00,1.00,1.00", "2023-01-02,a,1,1.00,0.00,1.00,1.00"}) << QByteArray();
    QTest::newRow("names that need quotes")
        << SaleSnapshot{saleOn(
               2024, 3, 5,
               {SaleItem("Pan, grande", 1, 0, 1), SaleItem("Vino \"tinto\"", 1, 0, 1),
                SaleItem("línea\r\notra", 1, 0, 1), SaleItem("solo\rCR", 1, 0, 1), SaleItem("\"", 1, 0, 1)})}
        << rows({"2024-03-05,\"Pan, grande\",1,1.00,0.00,1.00,1.00",
                 "2024-03-05,\"Vino \"\"tinto\"\"\",1,1.00,0.00,1.00,1.00",
                 "2024-03-05,\"línea\r\notra\",1,1.00,0.00,1.00,1.00", "2024-03-05,\"solo\rCR\",1,1.00,0.00,1.00,1.00",
                 "2024-03-05,\"\"\"\",1,1.00,0.00,1.00,1.00"})
        << QByteArray();
    QTest::newRow("names that need no quotes")
        << SaleSnapshot{saleOn(2024, 3, 5,
                               {SaleItem("   ", 1, 0, 1), SaleItem(" Ñandú açaí ", 1, 0, 1), SaleItem("", 1, 0, 1)})}
        << rows({"2024-03-05,   ,1,1.00,0.00,1.00,1.00", "2024-03-05, Ñandú açaí ,1,1.00,0.00,1.00,1.00",
                 "2024-03-05,,1,1.00,0.00,1.00,1.00"})
        << QByteArray();
    QTest::newRow("cost 0 and a loss")
        << SaleSnapshot{saleOn(2024, 3, 5, {SaleItem("gratis", 2.5, 0, 2), SaleItem("pérdida", 1, 3.5, 2)})}
        << rows({"2024-03-05,gratis,2,2.50,0.00,5.00,5.00", "2024-03-05,pérdida,2,1.00,3.50,2.00,-5.00"})
        << QByteArray();
    QTest::newRow("rounding from the exact double")
        << SaleSnapshot{saleOn(2024, 3, 5,
                               {SaleItem("a", 2.675, 1.005, 1), SaleItem("b", 0.125, 0.375, 1),
                                SaleItem("c", 0.1, 0.2, 3), SaleItem("d", -0.001, 0, 1)})}
        // 2.675 and 1.005 are stored just below the half; 0.125 and 0.375 are
        // exact halves and go away from zero; a tiny loss keeps its sign.
        << rows({"2024-03-05,a,1,2.67,1.00,2.67,1.67", "2024-03-05,b,1,0.13,0.38,0.13,-0.25",
                 "2024-03-05,c,3,0.10,0.20,0.30,-0.30", "2024-03-05,d,1,-0.00,0.00,-0.00,-0.00"})
        << QByteArray();
    QTest::newRow("NaN, infinities and the general form from 1e21")
        << SaleSnapshot{saleOn(
               2024, 3, 5,
               {SaleItem("nan", kNaN, 1, 1), SaleItem("inf", kInf, 1, 2), SaleItem("-inf", 1, kInf, 1),
                SaleItem("big", 1e21, 0, 1), SaleItem("below", 999999999999999.9, 0, 1),
                SaleItem("half below", 0, 999999999999999.875, 1), SaleItem("tiny loss huge", 1, 2.5e22, 1)})}
        << rows({"2024-03-05,nan,1,NaN,1.00,NaN,NaN", "2024-03-05,inf,2,Infinity,1.00,Infinity,Infinity",
                 "2024-03-05,-inf,1,1.00,Infinity,1.00,-Infinity", "2024-03-05,big,1,1e+21,0.00,1e+21,1e+21",
                 "2024-03-05,below,1,999999999999999.88,0.00,999999999999999.88,999999999999999.88",
                 "2024-03-05,half below,1,0.00,999999999999999.88,0.00,-999999999999999.88",
                 "2024-03-05,tiny loss huge,1,1.00,2.5e+22,1.00,-2.5e+22"})
        << QByteArray();
    QTest::newRow("big quantity") << SaleSnapshot{saleOn(2024, 3, 5, {SaleItem("x", 0.5, 0.25, 123456789)})}
                                  << rows({"2024-03-05,x,123456789,0.50,0.25,61728394.50,30864197.25"}) << QByteArray();

    // Sales at consecutive local midnights: each starts a day of its own,
    // also where the day before was a whole, cacheable one and where the
    // day has a clock change (Madrid springs forward on 2026-03-29 and falls
    // back on 2026-10-25, New York springs forward on 2026-03-08).
    QTest::newRow("consecutive local midnights")
        << midnights(2024, 3, 4, 4) << midnightRows({"2024-03-04", "2024-03-05", "2024-03-06", "2024-03-07"})
        << QByteArray();
    const struct {
      const char* zone;
      int year, month, firstDay;
      std::initializer_list<const char*> days;
    } changes[] = {
        {"Europe/Madrid", 2026, 3, 27, {"2026-03-27", "2026-03-28", "2026-03-29", "2026-03-30", "2026-03-31"}},
        {"Europe/Madrid", 2026, 10, 23, {"2026-10-23", "2026-10-24", "2026-10-25", "2026-10-26", "2026-10-27"}},
        {"America/New_York", 2026, 3, 6, {"2026-03-06", "2026-03-07", "2026-03-08", "2026-03-09", "2026-03-10"}},
    };
    for (const auto& change : changes) {
      ScopedTimeZone tz(change.zone);
      QTest::addRow("local midnights across a clock change, %s %d-%02d", change.zone, change.year, change.month)
          << midnights(change.year, change.month, change.firstDay, int(change.days.size())) << midnightRows(change.days)
          << QByteArray(change.zone);
    }
  }

  void wholeFile() {
    QFETCH(SaleSnapshot, sales);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, zone);
    std::optional<ScopedTimeZone> tz;
    if (!zone.isEmpty()) tz.emplace(zone);
    const std::string csv = quilvo::salesCsv(sales);
    // Row by row first, for a readable failure; then every byte.
    QCOMPARE(QByteArray::fromStdString(csv).split('\n'), bytes.split('\n'));
    QCOMPARE(QByteArray::fromStdString(csv), bytes);
    QVERIFY(!QByteArray::fromStdString(csv).startsWith("\xEF\xBB\xBF"));
  }

  // The two-decimal form has a fast path: it must agree with the exact
  // rounding (to_chars on the exact value, halves away from zero) everywhere.
  void twoDecimalsAgreesWithExactRounding() {
    std::mt19937_64 random(7);
    for (int i = 0; i < 200000; ++i) {
      const double magnitude = std::pow(10.0, double(random() % 1600) / 100.0 - 3);  // 1e-3 .. 1e13
      double value = double(random() % 1000000) / 1000000.0 * magnitude;
      if (random() % 2) value = -value;
      if (random() % 4 == 0) value = std::round(value * 8) / 8;  // exact eighths: the halves
      std::string fast;
      quilvo::appendTwoDecimals(fast, value);
      double nudged = value;
      const double eighths = value * 8;
      if (eighths == std::trunc(eighths) && std::fmod(std::abs(eighths), 2) == 1)
        nudged = std::nextafter(value, value > 0 ? INFINITY : -INFINITY);
      char exact[64];
      const auto end = std::to_chars(exact, exact + sizeof exact, nudged, std::chars_format::fixed, 2).ptr;
      QCOMPARE(QString::fromStdString(fast), QString::fromLatin1(exact, int(end - exact)));
    }
  }

  // The amounts where a shortcut goes wrong: halves of a cent (which the
  // binary value holds exactly only for eighths), the neighbours of every
  // boundary, the end of the integer shortcut, signed zeros, denormals, and
  // the fixed and exponent texts.
  void twoDecimalsOfHardAmounts_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    const struct {
      double value;
      const char* text;
    } cases[] = {
        {0.125, "0.13"},
        {-0.125, "-0.13"},
        {0.375, "0.38"},
        {2.675, "2.67"},  // below the half in binary
        {1.005, "1.00"},
        {1.015, "1.01"},
        {0.005, "0.01"},
        {std::nextafter(0.005, 0.0), "0.00"},
        {std::nextafter(0.125, 0.0), "0.12"},
        {0.0, "0.00"},
        {-0.0, "-0.00"},
        {-0.001, "-0.00"},
        {99.995, "100.00"},
        {999999.995, "999999.99"},  // below the half in binary
        {9.995, "9.99"},
        {1e13 - 0.125, "9999999999999.88"},
        {1e13, "10000000000000.00"},
        {1e13 + 0.125, "10000000000000.13"},
        {1e15 + 0.125, "1000000000000000.13"},
        {1e15 + 0.5, "1000000000000000.50"},
        {-1e15 - 0.375, "-1000000000000000.38"},
        {9007199254740993.0, "9007199254740992.00"},
        {999999999999999.875, "999999999999999.88"},
        {1e20, "100000000000000000000.00"},
        {999999999999999868928.0, "999999999999999868928.00"},
        {1e21, "1e+21"},
        {-1e21, "-1e+21"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {5e-324, "0.00"},
        {-5e-324, "-0.00"},
        {2.2250738585072014e-308, "0.00"},
        {kNaN, "NaN"},
        {kInf, "Infinity"},
        {-kInf, "-Infinity"},
    };
    for (const auto& c : cases) QTest::addRow("%s", c.text) << c.value << QString::fromLatin1(c.text);
  }

  void twoDecimalsOfHardAmounts() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(twoDecimals(value)), text);
    QCOMPARE(QString::fromStdString(twoDecimalsTheLongWay(value)), text);
    char written[quilvo::kTwoDecimalsMaxChars];
    const char* end = quilvo::writeTwoDecimals(written, value);
    QCOMPARE(QString::fromLatin1(written, int(end - written)), text);
  }

  // Millions of doubles against the long way: any bit pattern, amounts as a
  // shop writes them and their products by a quantity, and exact eighths up
  // to where a double stops holding them.
  void twoDecimalsAgreesWithTheLongWayOnMillionsOfDoubles() {
    std::mt19937_64 random(2027);
    std::size_t longest = 0;
    for (int i = 0; i < 3'000'000; ++i) {
      double value;
      switch (i % 4) {
        case 0:
          value = std::bit_cast<double>(random());
          break;
        case 1:
          value = double(std::int64_t(random() % 10'000'000)) / 100 * double(1 + random() % 12);
          break;
        case 2:
          value = std::ldexp(double(random() >> 11), -int(random() % 80));
          break;
        default:
          value = double(std::int64_t(random() >> (11 + random() % 50))) / 8;
          break;
      }
      if (random() % 2) value = -value;
      const std::string fast = twoDecimals(value);
      longest = std::max(longest, fast.size());
      if (fast != twoDecimalsTheLongWay(value))
        QFAIL(qPrintable(QString("%1: %2, the long way %3")
                             .arg(value, 0, 'g', 17)
                             .arg(QString::fromStdString(fast), QString::fromStdString(twoDecimalsTheLongWay(value)))));
    }
    QVERIFY(longest <= quilvo::kTwoDecimalsMaxChars);
  }

  // A ledger written in several runs at once: the rows come out in the
  // ledger's order, each exactly as it is formatted alone, days included.
  void bigLedgerKeepsTheOrderOfItsRows() {
    ScopedTimeZone tz("America/New_York");
    SaleSnapshot sales;
    std::string expected(kHeader.constData());
    std::int64_t when = DateTime::local(2024, 3, 1, 9).microsecondsSinceEpoch();
    for (int i = 0; i < 60'000; ++i) {
      std::vector<SaleItem> items;
      const DateTime date = DateTime::fromMicrosecondsSinceEpoch(when += 7'919'000'000);
      for (int line = 0; line < 1 + i % 3; ++line) {
        const SaleItem& item =
            items.emplace_back(line == 1 ? "Pan, de barra" : "Café", i / 100.0 + line, i / 300.0, i % 7 + 1);
        expected += "\r\n" + quilvo::isoDay(date) + ',';
        quilvo::appendCsvField(expected, item.productName());
        expected += ',' + std::to_string(item.quantity()) + ',' + twoDecimals(item.price()) + ',' +
                    twoDecimals(item.cost()) + ',' + twoDecimals(item.price() * double(item.quantity())) + ',' +
                    twoDecimals((item.price() - item.cost()) * double(item.quantity()));
      }
      sales.push_back(makeSale(std::move(items), date, "id"));
    }
    QVERIFY(quilvo::salesCsv(sales) == expected);
  }

  // The day is the local one: late evening west of UTC and early morning east
  // of it fall on another UTC day; a UTC date keeps its UTC day.
  void localDay_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<int>("hour");
    QTest::newRow("Mexico City, late evening") << QByteArray("America/Mexico_City") << 23;
    QTest::newRow("New York, before DST starts") << QByteArray("America/New_York") << 1;
    QTest::newRow("Auckland, early morning") << QByteArray("Pacific/Auckland") << 0;
    QTest::newRow("Madrid, DST day") << QByteArray("Europe/Madrid") << 3;
    QTest::newRow("UTC") << QByteArray("UTC") << 23;
  }
  void localDay() {
    QFETCH(QByteArray, zone);
    QFETCH(int, hour);
    ScopedTimeZone tz(zone);
    const auto sale = makeSale({SaleItem("x", 1, 0, 1)}, DateTime::local(2026, 3, 29, hour, 59), "id");
    QCOMPARE(QByteArray::fromStdString(quilvo::salesCsv({sale})), rows({"2026-03-29,x,1,1.00,0.00,1.00,1.00"}));
    // 2026-03-29 23:30 UTC read as UTC is the 29th in every zone.
    const auto asUtc = DateTime::fromMicrosecondsSinceEpoch(1774827000LL * 1000000, /*isUtc=*/true);
    QCOMPARE(quilvo::isoDay(asUtc), std::string("2026-03-29"));
  }

  // A ledger larger than one piece of the writer: the file holds every row
  // once, in order, across the piece boundaries; a sink that refuses stops it.
  void bigLedgerIsWrittenInPieces() {
    const std::string row = "\r\n2024-03-05,Pan,1,1.50,0.50,1.50,1.00";
    const std::size_t count = 2 * quilvo::kCsvPieceBytes / row.size() + 7;
    SaleSnapshot sales;
    for (std::size_t i = 0; i < count; ++i) sales.push_back(saleOn(2024, 3, 5, {SaleItem("Pan", 1.5, 0.5, 1)}));
    std::string expected = "Fecha,Producto,Cantidad,Precio,Costo,Subtotal,Ganancia";
    for (std::size_t i = 0; i < count; ++i) expected += row;

    QTemporaryDir dir;
    const QString path = dir.filePath("ventas_export.csv");
    QCOMPARE(SalesCsvExport::writeSalesFile(path, sales), QString());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().toStdString() == expected);

    int pieces = 0;
    QVERIFY(!quilvo::writeSalesCsv(sales, [&pieces](std::string_view piece) {
      ++pieces;
      return piece.size() < quilvo::kCsvPieceBytes;
    }));
    QCOMPARE(pieces, 1);
  }

  // What a spreadsheet reads: Python's csv module gives back the same fields.
  void pythonReadsTheSameFields() {
    const SaleSnapshot sales{
        saleOn(2024, 3, 5,
               {SaleItem("Pan, grande", 1.5, 0.8, 3), SaleItem("Vino \"tinto\"\r\nreserva", 10, 12, 1),
                SaleItem("  Ñandú  ", kNaN, 0, 2), SaleItem("", 1e21, 0, 1)})};
    QTemporaryDir dir;
    const QString path = dir.filePath("ventas_export.csv");
    QCOMPARE(SalesCsvExport::writeSalesFile(path, sales), QString());
#ifdef Q_OS_WIN
    QSKIP("Windows has no Python; the Linux run reads the same bytes, which no platform code touches");
#endif
    QProcess python;
    python.start("python3", {"-c",
                             "import csv, json, sys\n"
                             "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                             "    print(json.dumps(list(csv.reader(f))))\n",
                             path});
    QVERIFY2(python.waitForFinished(30000), "python3 did not finish");
    QCOMPARE(python.exitCode(), 0);
    const QJsonArray read = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    QJsonArray expected;
    for (const QStringList& row :
         {QStringList{"Fecha", "Producto", "Cantidad", "Precio", "Costo", "Subtotal", "Ganancia"},
          QStringList{"2024-03-05", "Pan, grande", "3", "1.50", "0.80", "4.50", "2.10"},
          QStringList{"2024-03-05", "Vino \"tinto\"\r\nreserva", "1", "10.00", "12.00", "10.00", "-2.00"},
          QStringList{"2024-03-05", "  Ñandú  ", "2", "NaN", "0.00", "NaN", "NaN"},
          QStringList{"2024-03-05", "", "1", "1e+21", "0.00", "1e+21", "1e+21"}})
      expected.append(QJsonArray::fromStringList(row));
    QCOMPARE(read, expected);
  }

  // The download flow with fake facilities: the file under its name in the
  // documents directory, handed to the share with its text, then the message.
  void exportWritesSharesAndReports() {
    AppTestEnvironment env;
    env.await(env.salesBox()->add(makeSale({SaleItem("Pan", 1.5, 0.8, 3)}, DateTime::local(2024, 3, 5, 9), "a")));
    SalesCsvExport exporter(brimlo::Brimlo(), &env.platform());
    QSignalSpy messages(&exporter, &SalesCsvExport::messageRequested);

    exporter.exportSalesToCSV();
    QVERIFY(exporter.running());
    // A sale recorded after the press is not exported: the rows were taken.
    // Nothing here lets the event loop run before the second press, or the
    // first export could finish first and the press would start another.
    auto later = env.salesBox()->add(makeSale({SaleItem("Tarde", 1, 0, 1)}, DateTime::local(2024, 3, 6, 9), "b"));
    QVERIFY(exporter.running());
    exporter.exportSalesToCSV();  // ignored while running
    QTRY_VERIFY(!exporter.running());
    env.await(later);

    QCOMPARE(readAll(exportPath(env)), rows({"2024-03-05,Pan,3,1.50,0.80,4.50,2.10"}));
    const auto& calls = env.fakes().share->calls;
    QCOMPARE(calls.size(), std::size_t(1));
    QCOMPARE(calls[0].files, QStringList{exportPath(env)});
    QCOMPARE(calls[0].text, QStringLiteral("Exportacion de Ventas"));
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages[0][0].toString(), QStringLiteral("CSV exportado exitosamente"));
    QCOMPARE(messages[0][1].toString(), QStringLiteral("success"));

    // A second export replaces the file, never appends.
    exporter.exportSalesToCSV();
    QTRY_VERIFY(!exporter.running());
    QCOMPARE(readAll(exportPath(env)),
             rows({"2024-03-05,Pan,3,1.50,0.80,4.50,2.10", "2024-03-06,Tarde,1,1.00,0.00,1.00,1.00"}));
    QCOMPARE(messages.count(), 2);
  }

  void failuresStopSilently() {
    AppTestEnvironment env;
    env.await(env.salesBox()->add(makeSale({SaleItem("Pan", 1, 0, 1)}, DateTime::local(2024, 3, 5, 9), "a")));
    SalesCsvExport exporter(brimlo::Brimlo(), &env.platform());
    QSignalSpy messages(&exporter, &SalesCsvExport::messageRequested);

    env.fakes().documentsDirectory->failure = "no documents";
    exporter.exportSalesToCSV();
    QTRY_VERIFY(!exporter.running());
    QVERIFY(!QFile::exists(exportPath(env)));
    QVERIFY(env.fakes().share->calls.empty());

    env.fakes().documentsDirectory->failure.reset();
    env.fakes().documentsDirectory->dir = (env.documentsDir() + "/missing/folder").toStdString();
    exporter.exportSalesToCSV();
    QTRY_VERIFY(!exporter.running());
    QVERIFY(env.fakes().share->calls.empty());

    // The file written before a failing share stays.
    env.fakes().documentsDirectory->dir = env.documentsDir().toStdString();
    env.fakes().share->failure = "cannot share";
    exporter.exportSalesToCSV();
    QTRY_VERIFY(!exporter.running());
    QCOMPARE(env.fakes().share->calls.size(), std::size_t(1));
    QVERIFY(QFile::exists(exportPath(env)));
    QCOMPARE(messages.count(), 0);
  }

  // Through the real window: a search that hides every card still exports
  // every sale, the button shows the export running, the green bar says so.
  void filteredScreenExportsEverything() {
    AppTestEnvironment env;
    env.await(env.salesBox()->add(makeSale({SaleItem("Pan", 1, 0, 1)}, DateTime::local(2024, 3, 5, 9), "a")));
    env.await(env.salesBox()->add(makeSale({SaleItem("Café", 2, 1, 2)}, DateTime::local(2024, 3, 6, 9), "b")));
    AppTestWindow window(env);
    item(window, "searchField")->setProperty("text", QStringLiteral("ningún resultado"));
    QTRY_COMPARE(item(window, "salesList")->property("count").toInt(), 0);

    QQuickItem* button = item(window, "exportButton");
    QObject* exporter = window.currentScreen()->property("csvExport").value<QObject*>();
    QVERIFY(exporter);
    QSignalSpy running(exporter, SIGNAL(runningChanged()));
    window.click(button);
    QTRY_COMPARE(running.count(), 2);  // on, then off
    QCOMPARE(readAll(exportPath(env)),
             rows({"2024-03-05,Pan,1,1.00,0.00,1.00,1.00", "2024-03-06,Café,2,2.00,1.00,4.00,2.00"}));
    QCOMPARE(item(window, "messageBar")->property("text").toString(), QStringLiteral("CSV exportado exitosamente"));
    QCOMPARE(item(window, "messageBar")->property("kind").toString(), QStringLiteral("success"));
  }
};

QTEST_MAIN(SalesCsvTest)
#include "sales_csv_test.moc"
