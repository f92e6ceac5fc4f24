// The ZIP writer's DOS time and date fields, in the local header and in the
// central directory, for times inside and at both ends of what they can hold.

#include "platform/zip_archive.h"

#include <QTemporaryDir>
#include <QTest>

#include "support/zip_fixtures.h"

using namespace quilvo;
using namespace quilvo::testing;

namespace {

// Reads two bytes, low one first: 0x65 0x58 gives 0x5865. The cast to an unsigned byte keeps
// values from 0x80 up from being sign-extended into the high half.
std::uint16_t le16(const QByteArray& bytes, qsizetype at) {
  return std::uint16_t(std::uint8_t(bytes[at]) | std::uint8_t(bytes[at + 1]) << 8);
}

}  // namespace

class ZipArchiveTest : public QObject {
  Q_OBJECT

 private slots:
  void dosTimeAndDate_data() {
    QTest::addColumn<QList<int>>("local");  // year, month (1-12), day, hour, minute, second
    QTest::addColumn<int>("dosDate");
    QTest::addColumn<int>("dosTime");
    // Years count from 1980 above four bits of month and five of day: 5 March 2024 is 44 << 9 | 3
    // << 5 | 5 = 22629.
    const auto date = [](int y, int m, int d) { return (y - 1980) << 9 | m << 5 | d; };
    // Seconds are stored halved, so 14:07:09 keeps 4 and reads back as 14:07:08.
    const auto time = [](int h, int m, int s) { return h << 11 | m << 5 | s / 2; };
    QTest::newRow("an ordinary day") << QList<int>{2024, 3, 5, 14, 7, 9} << date(2024, 3, 5) << time(14, 7, 9);
    QTest::newRow("first day it holds") << QList<int>{1980, 1, 1, 0, 0, 0} << date(1980, 1, 1) << 0;
    QTest::newRow("last day it holds") << QList<int>{2107, 12, 31, 23, 59, 59} << date(2107, 12, 31)
                                       << time(23, 59, 58);
    // Clamping replaces the time as well as the date: 23:59:59 becomes midnight, not the last
    // second of 1 January 1980.
    QTest::newRow("before 1980 is held to its start") << QList<int>{1979, 12, 31, 23, 59, 59} << date(1980, 1, 1) << 0;
    QTest::newRow("the Unix epoch") << QList<int>{1970, 1, 1, 1, 0, 0} << date(1980, 1, 1) << 0;
    QTest::newRow("after 2107 is held to its end")
        << QList<int>{2108, 1, 1, 0, 0, 0} << date(2107, 12, 31) << time(23, 59, 58);
  }
  void dosTimeAndDate() {
    QFETCH(QList<int>, local);
    QFETCH(int, dosDate);
    QFETCH(int, dosTime);
    std::tm when{};
    // std::tm counts years from 1900 and months from 0, unlike the rows above.
    when.tm_year = local[0] - 1900;
    when.tm_mon = local[1] - 1;
    when.tm_mday = local[2];
    when.tm_hour = local[3];
    when.tm_min = local[4];
    when.tm_sec = local[5];
    QTemporaryDir dir;
    const QString path = dir.filePath("t.zip");
    {
      // The inner block ends the writer's life before the file is read back.
      ZipWriter zip(brimlo::FileSystem::native(), path.toStdString());
      zip.addEntry("sales.brimlo", {1, 2, 3}, 0100644, when);
      zip.close();
    }
    const QByteArray bytes = readBytes(path);
    const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    QVERIFY(bytes.startsWith(QByteArray("PK\x03\x04", 4)) && central > 0);
    QCOMPARE(int(le16(bytes, 10)), dosTime);
    QCOMPARE(int(le16(bytes, 12)), dosDate);
    // The same two fields sit two bytes further into the central header than into the local one.
    QCOMPARE(int(le16(bytes, central + 12)), dosTime);
    QCOMPARE(int(le16(bytes, central + 14)), dosDate);
  }
};

QTEST_MAIN(ZipArchiveTest)
#include "zip_archive_test.moc"
