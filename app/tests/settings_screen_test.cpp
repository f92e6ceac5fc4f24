// The settings screen on the real QML: the business settings, the ZIP backup
// (checked field by field with Python's zipfile/zlib and `unzip -t`) and the
// restore with its report, its refusals and its safety.

#include "screens/settings_screen.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "brimlo/crypto/crc32.h"
#include "models/producto.h"
#include "models/sale.h"
#include "models/settings.h"
#include "platform/zip_archive.h"
#include "screens/backup/automatic_backup.h"
#include "screens/backup/database_backup.h"
#include "screens/backup/database_files.h"
#include "screens/backup/database_files_turn.h"
#include "start_up.h"
#include "support/app_test_env.h"
#include "support/screen_fixtures.h"
#include "support/zip_fixtures.h"

using namespace quilvo;
using namespace quilvo::testing;

namespace {

// Checks every header field of a backup against the files it was made of and
// prints the entry names in ZIP order.
constexpr char kZipFieldCheck[] = R"PY(
import os, struct, sys, time, zipfile, zlib
zp, d = sys.argv[1], sys.argv[2]
data = open(zp, 'rb').read()
eocd = data.rindex(b'PK\x05\x06')
_, disk, cddisk, ondisk, count, cdsize, pos, comment = struct.unpack('<IHHHHIIH', data[eocd:eocd + 22])
assert comment == 0 and eocd + 22 == len(data), 'archive comment'
assert (disk, cddisk, ondisk) == (0, 0, count), 'disk numbers'
assert pos + cdsize == eocd, 'central directory bounds: no Zip64 end records'
names = []
for _ in range(count):
    (sig, made, need, flag, method, mtime, mdate, crc, csize, usize, nlen, xlen, clen, diskstart, _, eattr,
     loff) = struct.unpack('<IHHHHHHIIIHHHHHII', data[pos:pos + 46])
    name = data[pos + 46:pos + 46 + nlen].decode('utf-8')
    assert sig == 0x02014b50 and diskstart == 0
    assert (made, need, flag, method, xlen, clen) == (20, 20, 0x800, 8, 0, 0), (name, made, need, hex(flag), method, xlen, clen)
    st = os.stat(os.path.join(d, name))
    assert eattr == st.st_mode << 16, (name, eattr)
    lt = time.localtime(st.st_mtime)
    assert mdate == ((lt.tm_year - 1980) << 9 | lt.tm_mon << 5 | lt.tm_mday), name
    assert mtime == (lt.tm_hour << 11 | lt.tm_min << 5 | lt.tm_sec // 2), name
    (lsig, lneed, lflag, lmethod, lmtime, lmdate, lcrc, lcsize, lusize, lnlen,
     lxlen) = struct.unpack('<IHHHHHIIIHH', data[loff:loff + 30])
    assert (lsig, lneed, lflag, lmethod, lxlen) == (0x04034b50, 20, 0x800, 8, 0), name
    assert (lcrc, lcsize, lusize, lmtime, lmdate) == (crc, csize, usize, mtime, mdate), name
    start = loff + 30 + lnlen
    content = open(os.path.join(d, name), 'rb').read()
    assert usize == len(content) and crc == zlib.crc32(content), name
    deflate = zlib.compressobj(6, zlib.DEFLATED, -15, 8)
    assert data[start:start + csize] == deflate.compress(content) + deflate.flush(), name
    assert data[start + csize:start + csize + 4] in (b'PK\x03\x04', b'PK\x01\x02'), 'data descriptor'
    names.append(name)
    pos += 46 + nlen
assert zipfile.ZipFile(zp).testzip() is None
print('\n'.join(names))
)PY";

// Its calls all stand in blocks left out on Windows, where the function would otherwise be
// reported as unused. A program that cannot be started makes waitForFinished() return false as
// well, so it throws just like one that runs for over a minute.
[[maybe_unused]] QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(60000)) throw std::runtime_error(program.toStdString() + " did not finish");
  if (exitCode) *exitCode = process.exitCode();
  // Error output is appended to the normal output, so that a failed check can show the program's
  // own message, such as a Python traceback, as the reason.
  return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

// Keeps the order in which listFiles() returns the files and does not sort it, because the tests
// compare this order with that of the ZIP entries and of the restore report.
QStringList databaseFilesInListingOrder(const QString& dir) {
  QStringList names;
  for (const DirectoryFile& file : listFiles(brimlo::FileSystem::native(), dir.toStdString())) {
    if (hasDatabaseEnding(file.name)) names << QString::fromStdString(file.name);
  }
  return names;
}

// Looks at the directory itself and not at its subfolders, so the copies made automatically are
// not counted among the backups the user asked for.
QStringList zipFilesIn(const QString& dir) { return QDir(dir).entryList({"*.zip"}, QDir::Files); }

/// Every file of `dir` with its content.
std::map<QString, QByteArray> snapshot(const QString& dir) {
  // Comparing two of these maps shows an added, a missing and a changed file alike. Subfolders are
  // not entered, so a copy written to the automatic folder does not count as a difference.
  std::map<QString, QByteArray> files;
  for (const QString& name : QDir(dir).entryList(QDir::Files)) files[name] = readBytes(dir + "/" + name);
  return files;
}

// Leaves one settings record and the given numbers of products and sales, the counts that the
// restore reports are compared with. Each write is awaited, so the boxes are complete on return.
// Sales are priced 2, 3, 4 and so on, with the ids "id-0", "id-1" and onwards.
void seedShop(AppTestEnvironment& env, const std::string& name, int products, int sales) {
  env.await(env.settingsBox()->put(brimlo::BoxKey(kSettingsKey), std::make_shared<AppSettings>(std::nullopt, name)));
  for (int i = 0; i < products; ++i) env.await(env.productsBox()->add(makeProduct("Pan " + std::to_string(i), 1.5)));
  for (int i = 0; i < sales; ++i) {
    env.await(env.salesBox()->add(makeSimpleSale("Pan", 2.0 + i, "id-" + std::to_string(i))));
  }
}

/// A backup whose "sales.brimlo" holds one frame under key 0 whose value has
/// the type id 60, which no codec has: the box cannot be opened as a box of
/// sales.
void writeZipOfAnUnknownRecordType(const QString& zipPath) {
  // The length 13 has to be given because the literal contains zero bytes, at which a constructor
  // taking only a C string would stop.
  QByteArray frame(
      "\x11\x00\x00\x00"
      "\x00\x00\x00\x00\x00"
      "\x3c\x01\x02\x03",
      13);
  // Computed over the 13 bytes before the loop below appends the checksum to the same array. The
  // record must fail for its type, and a wrong checksum would make it fail for another reason.
  const std::uint32_t crc =
      brimlo::Crc32::compute(reinterpret_cast<const std::uint8_t*>(frame.constData()), 0, std::size_t(frame.size()));
  // Appends the checksum with its lowest byte first: 0x12345678 would become 78 56 34 12.
  for (int i = 0; i < 4; ++i) frame.append(char((crc >> (8 * i)) & 0xff));
  writeZip(zipPath, {{"sales.brimlo", frame.toStdString()}});
}

// Asks the application's own function for the folder, so that the tests look where the copies are
// really written.
QString automaticFolder(AppTestEnvironment& env) {
  return QString::fromStdString(automaticBackupFolder(env.documentsDir().toStdString()));
}

/// Every item named `objectName` under `root`, top to bottom.
QList<QQuickItem*> findAll(QQuickItem* root, const QString& objectName) {
  // For names that several items share, like the lines of the information box. The order of child
  // items need not be that on the screen, so the result is sorted by the top edge in the scene.
  QList<QQuickItem*> found;
  const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (item->objectName() == objectName) found << item;
    for (QQuickItem* child : item->childItems()) walk(child);
  };
  walk(root);
  std::sort(found.begin(), found.end(),
            [](QQuickItem* a, QQuickItem* b) { return sceneRect(a).top() < sceneRect(b).top(); });
  return found;
}

/// A SettingsScreenState on the environment's fake platform, with the
/// signals its backups and restores end in recorded.
struct RecordedOperations {
  // Drives the state object without a window or QML. The platform is set here, before an operation
  // can start, and env is kept by reference, so the environment must outlive this object.
  explicit RecordedOperations(AppTestEnvironment& environment) : env(environment) {
    state.setPlatform(&env.platform());
  }
  /// Backs up and waits for the end.
  void backup() {
    // The future is read after the start, because lastOperation() stands for the operation begun
    // last. The same holds for restore().
    state.backupBrimloDatabase();
    waitFor(state.lastOperation(), 60000);
  }
  /// Restores from what the file picker answers and waits for the end.
  void restore() {
    state.restoreBrimloDatabase();
    waitFor(state.lastOperation(), 60000);
  }
  /// Restores from `zipPath`, as picked by the shop, and waits for the end.
  void restoreFrom(const QString& zipPath) {
    // The answer stays in the fake picker after this call, so a later plain restore() would pick
    // the same file again.
    env.fakes().filePicker->answer = zipPath;
    restore();
  }

  AppTestEnvironment& env;
  // Must stay above the spies: they connect to it while they are constructed, and as later members
  // they are destroyed before it.
  SettingsScreenState state;
  // Each spy keeps the signals of all operations run on this object. After a second restore the
  // first report is still at index 0 and the new one at index 1.
  QSignalSpy messages{&state, &SettingsScreenState::messageRequested};
  QSignalSpy errors{&state, &SettingsScreenState::errorDialogRequested};
  QSignalSpy success{&state, &SettingsScreenState::successDialogRequested};
};

/// The bytes of every entry of the ZIP file at `path`, by name.
std::map<QString, QByteArray> zipContent(const QString& path) {
  ZipReader zip(brimlo::FileSystem::native(), path.toStdString());
  std::map<QString, QByteArray> content;
  for (std::size_t i = 0; i < zip.entries().size(); ++i) {
    // The reference is taken before reading, so an entry without content still appears in the map
    // with empty bytes. The callback may get an entry in several pieces and therefore appends.
    QByteArray& bytes = content[QString::fromStdString(zip.entries()[i].name)];
    zip.readEntry(i, [&](const std::uint8_t* data, std::size_t n) {
      bytes.append(reinterpret_cast<const char*>(data), qsizetype(n));
    });
  }
  return content;
}

/// The three boxes are open with their record types.
void verifyBoxesOpenAndTyped() {
  QVERIFY(brimlo::Brimlo().box<AppSettings>(kSettingsBox)->isOpen());
  QVERIFY(brimlo::Brimlo().box<Product>(kProductsBox)->isOpen());
  QVERIFY(brimlo::Brimlo().box<Sale>(kSalesBox)->isOpen());
}

// Opens the settings screen in a running window and gives the tests its parts. The pointers are
// borrowed from the window's QML objects, so this helper must not be used after the screen has
// closed or the window is gone.
class SettingsScreen {
 public:
  explicit SettingsScreen(AppTestWindow& window) : window_(window) {
    window.navigator().pushRoute("/settings");
    // A constructor cannot use QVERIFY, which leaves the test function by returning, so a screen
    // that fails to open is reported by an exception. The tests can then rely on screen, state and
    // dialog not being null.
    if (!waitForRoute(window, "/settings")) throw std::runtime_error("the settings screen did not open");
    screen = window.currentScreen();
    state = screen ? screen->property("state").value<SettingsScreenState*>() : nullptr;
    dialog = screen ? screen->property("reportDialog").value<QObject*>() : nullptr;
    if (!state || !dialog) throw std::runtime_error("the settings screen did not open");
  }
  // The qualified call is needed because this member hides the free function of the same name. The
  // search is limited to this screen, while messageBar() searches the whole window.
  QQuickItem* item(const char* name) { return testing::item(window_, name, screen); }
  void finishOperation() { waitFor(state->lastOperation(), 60000); }
  bool dialogOpen() const { return dialog->property("visible").toBool(); }
  /// Presses a button the way a keyboard user does (it may lie below the fold).
  void press(const char* name) {
    // Focus and a key event work wherever the button lies, whereas a mouse click needs it inside
    // the visible part. The press still goes through the real button, so a disabled one does not
    // react.
    QQuickItem* button = item(name);
    button->forceActiveFocus();
    QTest::keyClick(button->window(), Qt::Key_Space);
  }
  QString dialogTitle() const { return dialog->property("titleText").toString(); }
  QString dialogText() const { return dialog->property("message").toString(); }
  QString messageBar() { return testing::item(window_, "messageBarText")->property("text").toString(); }

  QQuickItem* screen = nullptr;
  SettingsScreenState* state = nullptr;
  QObject* dialog = nullptr;

 private:
  AppTestWindow& window_;
};

}  // namespace

// Each test creates its own environment and so starts from its own documents directory and boxes.
// Tests about looks and input open a window, and the others drive the state object through
// RecordedOperations. The slots ending in _data supply the rows for the tests named before that
// ending.
class SettingsScreenTest : public QObject {
  Q_OBJECT

 private slots:
  void firstStartShowsTheDefaults() {
    // No settings record is stored here, so what the screen shows comes from its defaults.
    AppTestEnvironment env;
    AppTestWindow window(env);
    SettingsScreen settings(window);
    QCOMPARE(settings.item("businessNameField")->property("text").toString(), QString("Quilvo"));
    QVERIFY(settings.item("noPictureLabel")->isVisible());
    QCOMPARE(settings.item("noPictureLabel")->property("text").toString(), QString("Sin imagen seleccionada"));
    QVERIFY(!settings.item("pictureImage")->isVisible());
  }

  void savingStoresTheRecordAndTheDrawerFollows() {
    AppTestEnvironment env;
    AppTestWindow window(env);
    // A path to no file is chosen on purpose: it must be stored exactly as picked, whether or not
    // the picture can be loaded.
    env.fakes().imagePicker->answer = QString("/no/such/fondo.png");
    SettingsScreen settings(window);
    QQuickItem* field = settings.item("businessNameField");
    field->forceActiveFocus();
    // Selects the default name "Quilvo" so that the typing replaces it. The typed name ends in a
    // space, which must survive into the record and the drawer's header.
    QTest::keySequence(&window.window(), QKeySequence::SelectAll);
    typeText(&window.window(), "Tienda Sol ");
    window.click(settings.item("pickImageButton"));
    QTRY_VERIFY(settings.state->hasPicture());
    QVERIFY(!settings.item("noPictureLabel")->isVisible());  // a missing file shows no picture and no text
    window.click(settings.item("saveSettingsButton"));

    // Read without waiting: the record must be in the box by the time the click on the button
    // returns. Only the change of screen below is given time.
    auto stored = env.settingsBox()->getAs<AppSettings>(brimlo::BoxKey(kSettingsKey));
    QVERIFY(stored);
    QCOMPARE(stored->businessName(), std::string("Tienda Sol "));
    QCOMPARE(stored->backgroundImagePath(), std::optional<std::string>("/no/such/fondo.png"));
    // Saving also closes the screen, which leaves the sales screen as the only one in the stack.
    // The message must therefore still be visible there, after the settings screen has gone.
    QTRY_COMPARE(window.navigator().depth(), 1);
    QTRY_VERIFY(window.stackIdle());
    QCOMPARE(window.currentScreen()->objectName(), QString("salesScreen"));
    QCOMPARE(item(window, "messageBarText")->property("text").toString(),
             QString("Configuración guardada exitosamente"));
    QVERIFY(item(window, "messageBarPanel")->isVisible());
    QQuickItem* drawer = window.drawerOnCurrentScreen();
    QCOMPARE(item(window, "drawerHeaderTitle", drawer)->property("text").toString(), QString("Tienda Sol "));
  }

  // The body's margin of 20 and the 24 between the cards; the wide buttons
  // are filled over their whole 56 units; the information box's dots; a
  // chosen picture gets rounded corners and a shadow once it is loaded.
  void layoutAsDrawn() {
    AppTestEnvironment env;
    const QString picturePath = env.documentsDir() + "/fondo.png";
    // A real picture file is needed here, because the rounded corners and the shadow appear only
    // after an image has loaded.
    QImage picture(64, 32, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    QVERIFY(picture.save(picturePath));
    env.fakes().imagePicker->answer = picturePath;
    AppTestWindow window(env);
    SettingsScreen settings(window);
    const QRectF body = sceneRect(settings.item("settingsBody"));
    const QRectF business = sceneRect(settings.item("businessSection"));
    QCOMPARE(business.top() - body.top(), 20.0);
    QCOMPARE(business.left() - body.left(), 20.0);
    QCOMPARE(sceneRect(settings.item("databaseSection")).top() - business.bottom(), 24.0);
    for (const char* name : {"pickImageButton", "saveSettingsButton", "backupButton", "restoreButton"}) {
      QQuickItem* button = settings.item(name);
      auto* fill = button->property("background").value<QQuickItem*>();
      QVERIFY(fill);
      QCOMPARE(button->height(), 56.0);
      // The filled background must match the button's whole rectangle. An inset in the style would
      // leave the button 56 high but its visible fill smaller.
      QCOMPARE(sceneRect(fill), sceneRect(button));
    }
    // The information box's dots sit centred on the first line of their text.
    QQuickItem* line = settings.item("infoLine");
    const QRectF dot = sceneRect(settings.item("infoDot"));
    // The dot is compared with the height of one line of the font and not with that of the item,
    // since a text that wraps makes the item taller and moves its centre down. Less than one unit
    // of difference is accepted for rounding.
    const qreal lineHeight = QFontMetricsF(line->property("font").value<QFont>()).height();
    QVERIFY(qAbs(dot.center().y() - (sceneRect(line).top() + lineHeight / 2)) < 1);
    QVERIFY(!settings.item("pictureCorners")->isVisible());
    window.click(settings.item("pickImageButton"));
    // The picture may be loaded after the click has returned, so the test waits for the ready
    // state before it looks at the corners and the shadow.
    QTRY_COMPARE(settings.item("pictureImage")->property("status").toInt(), 1 /* Image.Ready */);
    QVERIFY(settings.item("pictureCorners")->isVisible());
    QVERIFY(settings.item("pictureShadow")->isVisible());
  }

  void cancelledPickerAndBackArrowStoreNothing() {
    AppTestEnvironment env;
    AppTestWindow window(env);
    SettingsScreen settings(window);
    window.click(settings.item("pickImageButton"));  // the fake answers "cancelled"
    // A cancelled pick changes nothing that could be seen, so the call counter is what proves that
    // the picker was really asked.
    QTRY_COMPARE(env.fakes().imagePicker->calls, 1);
    QVERIFY(!settings.state->hasPicture());
    env.fakes().imagePicker->answer = QString("/tmp/otra.png");
    window.click(settings.item("pickImageButton"));
    QTRY_VERIFY(settings.state->hasPicture());
    window.click(settings.item("backButton"));
    QTRY_COMPARE(window.navigator().depth(), 1);
    // The picture was picked but not saved, and no record existed at the start. Finding none now
    // shows that neither picking nor the back arrow writes to the box.
    QVERIFY(!env.settingsBox()->containsKey(brimlo::BoxKey(kSettingsKey)));
  }

  void backupWritesEveryFieldAsRequired() {
    AppTestEnvironment env;
    seedShop(env, "Tienda", 3, 40);
    AppTestWindow window(env);
    SettingsScreen settings(window);
    // Differs from the stored name "Tienda", so the file name shows which of the two was used. The
    // accented letters also test names outside ASCII.
    settings.state->setBusinessName("Tienda Ñandú");  // unsaved text names the file

    window.click(settings.item("backupButton"));
    // Busy: both database buttons disabled with spinners, the others usable.
    QVERIFY(settings.state->busy());
    for (const char* name : {"backupButton", "restoreButton"}) {
      QVERIFY(!settings.item(name)->isEnabled());
      QVERIFY(item(window, "spinner", settings.item(name))->isVisible());
    }
    QVERIFY(settings.item("pickImageButton")->isEnabled());
    QVERIFY(settings.item("saveSettingsButton")->isEnabled());
    settings.press("restoreButton");  // refused while busy
    // No request to the file picker means that the press did not even begin a restore.
    QCOMPARE(env.fakes().filePicker->requests.size(), std::size_t(0));
    settings.finishOperation();
    QVERIFY(!settings.state->busy());
    QVERIFY(settings.item("backupButton")->isEnabled());

    const QStringList zips = zipFilesIn(env.documentsDir());
    QCOMPARE(zips.size(), 1);
    QVERIFY2(
        QRegularExpression(QString::fromUtf8("^Tienda Ñandú_backup_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.zip$"))
            .match(zips.first())
            .hasMatch(),
        qPrintable(zips.first()));
    const QString zipPath = env.documentsDir() + "/" + zips.first();

    // Taken from the directory after the backup. The new ZIP file lies in the same place but has
    // no database ending, so it is not expected inside itself.
    const QStringList expectedNames = databaseFilesInListingOrder(env.documentsDir());
    QCOMPARE(expectedNames.size(), 6);  // three boxes and their lock files
#ifndef Q_OS_WIN                        // Windows has neither Python nor unzip; the Linux run checks the same bytes
    int status = 0;
    // A failed assertion in the script ends it with a status other than 0 and its traceback
    // becomes the message. When all is well, the output is just the entry names, one to a line.
    // The script compares the entries with the files on disk, so nothing may write to the boxes
    // between the backup and this call.
    const QString names = run("python3", {"-c", kZipFieldCheck, zipPath, env.documentsDir()}, &status);
    QVERIFY2(status == 0, qPrintable(names));
    QCOMPARE(names.trimmed().split('\n'), expectedNames);
    // A second reader, independent of Python, must accept the same file.
    const QString unzip = run("unzip", {"-t", zipPath}, &status);
    QVERIFY2(status == 0, qPrintable(unzip));
#endif

    QVERIFY(settings.dialogOpen());
    QCOMPARE(settings.dialogTitle(), QString("Backup Creado Exitosamente"));
    QStringList lines;
    // The sizes in the report are compared with those on disk, in the same order as the entries.
    for (const QString& name : expectedNames) {
      lines << QString("  • %1 (%2 bytes)").arg(name).arg(QFileInfo(env.documentsDir() + "/" + name).size());
    }
    // Dividing by 1024.0 and not by 1024 keeps the fraction: 1536 bytes are reported as "1.5 KB".
    const QString expected = QString::fromUtf8("Backup guardado exitosamente:\n\n📁 Ubicación: ") + zipPath +
                             QString::fromUtf8("\n📦 Tamaño del ZIP: ") +
                             QString::number(QFileInfo(zipPath).size() / 1024.0, 'f', 1) +
                             QString::fromUtf8(" KB\n📄 Archivos incluidos (6):\n") + lines.join('\n') +
                             QString::fromUtf8("\n\n💡 Puedes usar este archivo para restaurar tu base de datos.");
    QCOMPARE(settings.dialogText(), expected);
  }

  void backupOfAnEmptyDirectoryLeavesAnEmptyZip() {
    AppTestEnvironment env(false);
    RecordedOperations backup(env);
    backup.state.setBusinessName("");
    backup.backup();
    QCOMPARE(backup.messages.size(), 1);
    QCOMPARE(backup.messages[0][0].toString(), QString("No se encontraron archivos de Brimlo para respaldar"));
    QCOMPARE(backup.messages[0][1].toString(), QString("error"));
    const QStringList zips = zipFilesIn(env.documentsDir());
    // The ZIP file is left behind although the operation reports an error, and it must be a valid
    // archive without entries, as the Python check shows.
    QCOMPARE(zips.size(), 1);
    QVERIFY(zips.first().startsWith("_backup_"));
#ifndef Q_OS_WIN  // Windows has no Python; the Linux run checks the same bytes
    int status = 0;
    run("python3",
        {"-c", "import zipfile,sys; assert zipfile.ZipFile(sys.argv[1]).namelist() == []",
         env.documentsDir() + "/" + zips.first()},
        &status);
    QCOMPARE(status, 0);
#endif
    QVERIFY(!backup.state.busy());
  }

  // The name is the field's text when the path is built: one typed while
  // the permission is asked for names the file.
  void backupTakesTheNameWhenThePathIsBuilt() {
    AppTestEnvironment env;
    // The permission request stays open until answer() is called, which leaves time to change the
    // name while the backup is already under way.
    env.fakes().permissions->answerLater = true;
    SettingsScreenState state;
    state.setPlatform(&env.platform());
    state.setBusinessName("Antes");
    state.backupBrimloDatabase();
    state.setBusinessName(QString::fromUtf8("Después"));
    // Granting the permission lets the backup go on to build its path. The name "Antes", which
    // applied at its start, must no longer be used.
    env.fakes().permissions->answer(true);
    waitFor(state.lastOperation(), 60000);
    const QStringList zips = zipFilesIn(env.documentsDir());
    QCOMPARE(zips.size(), 1);
    QVERIFY2(zips.first().startsWith(QString::fromUtf8("Después_backup_")), qPrintable(zips.first()));
  }

  void backupRefusedWithoutPermission() {
    AppTestEnvironment env;
    env.fakes().permissions->granted = false;
    RecordedOperations run(env);
    run.backup();
    // Exactly one message is expected. The state must also stop being busy after a refusal, or the
    // database buttons would stay disabled.
    QCOMPARE(run.messages.size(), 1);
    QCOMPARE(run.messages[0][0].toString(), QString("Permiso de almacenamiento denegado"));
    QVERIFY(zipFilesIn(env.documentsDir()).isEmpty());
    QVERIFY(!run.state.busy());
  }

  void backupFailureIsReported() {
    AppTestEnvironment env;
    // The fake's failure text must turn up unchanged behind the fixed opening of the message, so
    // the user sees the actual cause.
    env.fakes().documentsDirectory->failure = "no documents here";
    RecordedOperations run(env);
    run.backup();
    QCOMPARE(run.messages.size(), 1);
    QCOMPARE(run.messages[0][0].toString(), QString("Error creando backup: no documents here"));
    QVERIFY(!run.state.busy());
  }

  void reportsStopOnceTheScreenIsGone() {
    AppTestEnvironment env;
    auto* state = new SettingsScreenState;
    state->setPlatform(&env.platform());
    state->backupBrimloDatabase();
    // The future is copied out before the delete, because it can be reached only through the state
    // object. It stays valid on its own and tells when the backup has ended.
    brimlo::Future<void> running = state->lastOperation();
    delete state;  // closed while the backup runs: the ZIP file is still finished
    waitFor(running, 60000);
    QCOMPARE(zipFilesIn(env.documentsDir()).size(), 1);
  }

  // --- restore ---------------------------------------------------------

  void restoreOfOwnBackupGivesTheExactReport() {
    AppTestEnvironment env;
    seedShop(env, "Tienda", 2, 3);
    const QString zipPath = env.documentsDir() + "/copia.zip";
    // Writes the backup directly, without the screen. The ZIP file lies beside the boxes, so it
    // must survive the restore and also appear in the report's final list of files.
    writeBackup(brimlo::Brimlo().fileSystem(), env.documentsDir().toStdString(), zipPath.toStdString());
    // Read before the restore, because the report names the restored files in the order of the
    // archive, and replacing the files may change the order of the directory.
    const QStringList boxOrder = databaseFilesInListingOrder(env.documentsDir()).filter(".brimlo");
    // Changes after the backup that the restore must undo.
    env.await(env.salesBox()->add(makeSimpleSale("Extra", 9, "id-x")));
    env.await(env.settingsBox()->put(brimlo::BoxKey(kSettingsKey), std::make_shared<AppSettings>(std::nullopt, "X")));

    AppTestWindow window(env);
    SettingsScreen settings(window);
    env.fakes().filePicker->answer = zipPath;
    settings.press("restoreButton");
    QVERIFY(settings.state->busy());
    settings.finishOperation();
    QCOMPARE(env.fakes().filePicker->requests.size(), std::size_t(1));
    // The picker is asked once, for ZIP files only.
    QCOMPARE(env.fakes().filePicker->requests[0], QStringList{"zip"});

    QVERIFY(settings.dialogOpen());
    QCOMPARE(settings.dialogTitle(), QString::fromUtf8("Restauración Completa"));
    QStringList finalLines;
    // Built from the directory as it is now. Locks are left out, and the remaining files are
    // compared as sets below because their order in the directory is not fixed.
    for (const DirectoryFile& file : listFiles(brimlo::FileSystem::native(), env.documentsDir().toStdString())) {
      if (QString::fromStdString(file.name).endsWith(".lock")) continue;  // made again by the reopening
      finalLines << QString("%1 (%2 bytes)")
                        .arg(QString::fromStdString(file.name))
                        .arg(QFileInfo(QString::fromStdString(file.path)).size());
    }
    const QString text = settings.dialogText();
    // The counts are those of seedShop(): two products, one settings record and three sales. The
    // fourth sale and the name "X", added after the backup, must be gone.
    const QString expectedHead =
        QString::fromUtf8(
            "Detalles de la restauración:\n\n📁 Archivos eliminados: 3\n📦 Archivos extraídos: 3\n"
            "🗃️ Archivos restaurados:\n") +
        bulletList(boxOrder) +
        QString::fromUtf8(
            "\n\n📊 Estado de las cajas:\n  • products: 2 items\n  • settings: 1 items\n  • sales: 3 items\n\n"
            "📋 Archivos finales en directorio:\n");
    QVERIFY2(text.startsWith(expectedHead), qPrintable(text));
    QStringList reported = text.mid(expectedHead.size()).split('\n');
    // Removes the two spaces, the bullet and the space after it, four characters in all, so that
    // only the name and size are left to compare.
    for (QString& line : reported) line.remove(0, 4);  // "  • "
    QCOMPARE(QSet<QString>(reported.begin(), reported.end()), QSet<QString>(finalLines.begin(), finalLines.end()));
    // The second character is an invisible variation selector that an editor could drop from the
    // literal above. The escapes spell it out, so its loss would be noticed.
    QVERIFY(text.contains(QString::fromUtf8("\U0001F5C3\uFE0F")));

    QCOMPARE(env.salesBox()->length(), std::size_t(3));
    QCOMPARE(env.settingsBox()->getAs<AppSettings>(brimlo::BoxKey(kSettingsKey))->businessName(),
             std::string("Tienda"));
    verifyBoxesOpenAndTyped();

    QMetaObject::invokeMethod(settings.dialog, "close");
    QQuickItem* ok = item(window, "reportDialogOk");
    Q_UNUSED(ok);
    // "OK" resets the navigation onto the reopened boxes.
    QMetaObject::invokeMethod(settings.dialog, "open");
    // The click has to wait until the dialog is fully open, since a button may still be moving
    // during the transition.
    QTRY_VERIFY(settings.dialog->property("opened").toBool());
    window.click(item(window, "reportDialogOk"));
    QTRY_COMPARE(window.currentScreen()->objectName(), QString("salesScreen"));
    QCOMPARE(window.navigator().depth(), 1);
    QQuickItem* drawer = window.drawerOnCurrentScreen();
    // The header must show the restored name and not "X", which proves that the rebuilt screens
    // read the boxes opened after the restore.
    QCOMPARE(item(window, "drawerHeaderTitle", drawer)->property("text").toString(), QString("Tienda"));
  }

  // The stored names lead into folders, up the tree or to absolute places, with both kinds of
  // separator. Each of them must end up as plain "sales.brimlo" in the documents directory.
  void entryNamesAreFlattened_data() {
    QTest::addColumn<QString>("stored");
    QTest::newRow("folder") << "copia/sales.brimlo";
    QTest::newRow("backslash") << "copia\\sales.brimlo";
    QTest::newRow("both") << "a/b\\sales.brimlo";
    QTest::newRow("climbing") << "../../sales.brimlo";
    QTest::newRow("absolute") << "/etc/sales.brimlo";
    QTest::newRow("drive letter") << "C:\\Users\\x\\sales.brimlo";
  }

  void entryNamesAreFlattened() {
    QFETCH(QString, stored);
    AppTestEnvironment env;
    seedShop(env, "Tienda", 1, 2);
    const QString source = QDir(env.documentsDir()).filePath("sales.brimlo");
    // The bytes are taken while the box holds two sales, and a third is added afterwards. A length
    // of 2 after the restore therefore shows that the file really was replaced.
    const QByteArray sales = readBytes(source);
    env.await(env.salesBox()->add(makeSimpleSale("Extra", 9, "id-x")));
    // The ZIP file lies outside the documents directory, so that the exact listings of that
    // directory below hold nothing but the application's own files.
    QTemporaryDir elsewhere;
    const QString zipPath = elsewhere.filePath("in.zip");
    writeZip(zipPath, {{stored.toStdString(), sales.toStdString()}});
    // This is where an entry with a leading "../" would begin to land if its path were followed.
    const QString parent = QFileInfo(env.documentsDir()).absolutePath();

    RecordedOperations run(env);
    run.restoreFrom(zipPath);
    QCOMPARE(run.success.size(), 1);
    QVERIFY(run.success[0][1].toString().contains(QString::fromUtf8("Archivos restaurados:\n  • sales.brimlo\n")));
    // The directory as the restore left it: the boxes the ZIP file does not
    // hold have no file until they are opened again.
    QCOMPARE(run.success[0][1].toString().section(QString::fromUtf8("📋 Archivos finales en directorio:\n"), 1),
             QString::fromUtf8("  • sales.brimlo (%1 bytes)").arg(sales.size()));
    QCOMPARE(env.salesBox()->length(), std::size_t(2));
    QCOMPARE(env.productsBox()->length(), std::size_t(0));  // not in the ZIP: starts empty
    // Nothing lands beside the documents directory or in a sub-directory;
    // the only one is the folder of the copy made before the restore.
    QVERIFY(!QFileInfo::exists(parent + "/sales.brimlo"));
    QVERIFY(!QFileInfo::exists("/etc/sales.brimlo"));
    QCOMPARE(QDir(env.documentsDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList{QString::fromUtf8("Copias automáticas")});
    QCOMPARE(QDir(automaticFolder(env)).entryList(QDir::Files).size(), 1);
    // The restore removed the other boxes' files and opening them again created new ones. The list
    // must hold exactly these six, with no temporary file left over.
    QCOMPARE(QDir(env.documentsDir()).entryList(QDir::Files),
             QStringList({"products.brimlo", "products.lock", "sales.brimlo", "sales.lock", "settings.brimlo",
                          "settings.lock"}));
    verifyBoxesOpenAndTyped();
  }

  // Every way a restore can stop leaves the files byte for byte and the boxes
  // open with their types.
  void refusedRestoresChangeNothing_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("snackBar");      // empty: an error dialog
    QTest::addColumn<QString>("dialogPrefix");  // the error text after the fixed opening
    QTest::newRow("empty zip") << "empty" << QString::fromUtf8("El archivo ZIP está vacío") << "";
    QTest::newRow("empty zip with a comment")
        << "empty, commented" << QString::fromUtf8("El archivo ZIP está vacío") << "";
    QTest::newRow("only a csv") << "csv" << QString::fromUtf8("No se encontraron archivos válidos de Brimlo en el ZIP")
                                << "";
    QTest::newRow("0-byte box file") << "zero"
                                     << QString::fromUtf8("No se encontraron archivos válidos de Brimlo en el ZIP")
                                     << "";
    QTest::newRow("other program's files and hostile names")
        << "foreign" << QString::fromUtf8("No se encontraron archivos válidos de Brimlo en el ZIP") << "";
    QTest::newRow("missing file") << "missing" << QString::fromUtf8("Archivo ZIP no encontrado") << "";
    QTest::newRow("not a zip") << "garbage"
                               << ""
                               << "Not a ZIP file or a damaged one: ";
    QTest::newRow("damaged entry") << "damaged"
                                   << ""
                                   << "Damaged entry sales.brimlo in the ZIP file: ";
    // The figure is the size patched into the archive below: 0xF0000000 is 4026531840. The entry's
    // actual content is only 100000 bytes.
    QTest::newRow("declared bomb") << "bomb"
                                   << ""
                                   << "The entry sales.brimlo declares 4026531840 bytes";
    QTest::newRow("real size beyond the declared one") << "lying"
                                                       << ""
                                                       << "Damaged entry sales.brimlo in the ZIP file: ";
  }

  void refusedRestoresChangeNothing() {
    QFETCH(QString, kind);
    QFETCH(QString, snackBar);
    QFETCH(QString, dialogPrefix);
    AppTestEnvironment env;
    seedShop(env, "Tienda", 2, 3);
    // Has the same ending as a box file but is none of the application's boxes. It is part of the
    // snapshot, so a restore that touched it would be noticed.
    writeBytes(env.documentsDir() + "/otro.brimlo", "de otro programa");
    QTemporaryDir elsewhere;
    const QString zipPath = elsewhere.filePath("in.zip");
    const std::string box = readBytes(env.documentsDir() + "/sales.brimlo").toStdString();
    if (kind == "empty") writeZip(zipPath, {});
    // A ZIP end record of 4 + 16 + 2 = 22 bytes, whose last two give the comment length 5, and
    // then the comment itself. A reader that looks for the record only in the last 22 bytes of the
    // file would miss it. The lengths are given because the literals contain zero bytes.
    if (kind == "empty, commented")
      writeBytes(zipPath, QByteArray("PK\x05\x06", 4) + QByteArray(16, '\0') +
                              QByteArray("\x05\x00"
                                         "vacio",
                                         7));
    if (kind == "csv") writeZip(zipPath, {{"ventas_export.csv", "a;b\n"}});
    // An empty box file must not count as a valid one, and a lock file does not make up for it.
    if (kind == "zero") writeZip(zipPath, {{"sales.brimlo", ""}, {"products.lock", ""}});
    // These are near misses: another program's box, bare dots, a drive letter without a separator,
    // a folder, a different case and an extra ending. None may be taken for one of the
    // application's files.
    if (kind == "foreign") {
      writeZip(zipPath, {{"otro.brimlo", "x"},
                         {"..", "x"},
                         {"../", "x"},
                         {"...brimlo", "x"},
                         {"C:x.brimlo", "x"},
                         {"dir/", ""},
                         {"SALES.brimlo", "x"},
                         {"sales.brimlo.meta", "x"}});
    }
    if (kind == "garbage") writeBytes(zipPath, "this is no zip file at all");
    if (kind == "damaged") {
      // Pseudo-random bytes hardly compress, so the packed data is long enough for the offset 2000
      // used below. The fixed seed gives the same bytes, and so the same damage, on each run.
      std::string noise(100000, ' ');
      std::uint32_t seed = 7;
      for (char& c : noise) c = char((seed = seed * 1103515245u + 12345u) >> 24);
      // The intact entry comes first, so the damage is met only after a good file has been read.
      // Even that good file may not replace anything.
      writeZip(zipPath, {{"products.brimlo", box}, {"sales.brimlo", noise}});
      QByteArray bytes = readBytes(zipPath);
      // The search starts at offset 4 to pass over the signature of the first entry and find the
      // second.
      const qsizetype second = bytes.indexOf(QByteArray("PK\x03\x04", 4), 4);
      // The local header takes 30 bytes and the name "sales.brimlo" 12, so this byte lies 2000
      // bytes into the packed data. The exclusive or with a value other than 0 changes it for
      // certain, and the file keeps its length.
      bytes[second + 30 + 12 + 2000] = char(bytes[second + 30 + 12 + 2000] ^ 0x55);  // inside the deflate data
      writeBytes(zipPath, bytes);
    }
    if (kind == "bomb" || kind == "lying") {
      writeZip(zipPath, {{"sales.brimlo", std::string(100000, 'v')}});
      // One archive declares far more than it holds and the other only 1000 of its 100000 bytes.
      // The first is refused for the declared size, while the second shows only when the data is
      // unpacked.
      patchDeclaredSize(zipPath, kind == "bomb" ? 0xF0000000u : 1000u);
    }
    // Taken after the last preparation and right before the restore, so any difference found later
    // comes from the restore.
    const auto before = snapshot(env.documentsDir());

    RecordedOperations run(env);
    run.restoreFrom(kind == "missing" ? elsewhere.filePath("gone.zip") : zipPath);

    QCOMPARE(run.success.size(), 0);
    // A refusal is told in one way only, by a message or by the error dialog. Each branch checks
    // that the other one stayed silent.
    if (snackBar.isEmpty()) {
      QCOMPARE(run.messages.size(), 0);
      QCOMPARE(run.errors.size(), 1);
      const QString text = run.errors[0][0].toString();
      const QString opening = QString::fromUtf8("Ocurrió un error durante la restauración:\n\n");
      QVERIFY2(text.startsWith(opening + dialogPrefix), qPrintable(text));
      QVERIFY(text.contains("\n\nStack trace:\n#0 "));
      QVERIFY2(text.contains("runInBackground"), qPrintable(text));  // real frames, with names
    } else {
      QCOMPARE(run.errors.size(), 0);
      QCOMPARE(run.messages.size(), 1);
      QCOMPARE(run.messages[0][0].toString(), snackBar);
    }
    QCOMPARE(snapshot(env.documentsDir()), before);
    verifyBoxesOpenAndTyped();
    QCOMPARE(env.salesBox()->length(), std::size_t(3));
    QVERIFY(!run.state.busy());
  }

  void cancelledRestoreDoesNothing() {
    AppTestEnvironment env;
    seedShop(env, "Tienda", 1, 1);
    const auto before = snapshot(env.documentsDir());
    RecordedOperations run(env);
    run.restore();  // the fake picker answers "cancelled"
    // Cancelling is the user's own choice, so not even a message may appear, unlike in the
    // refusals above.
    QCOMPARE(run.messages.size(), 0);
    QVERIFY(!run.state.busy());
    QCOMPARE(snapshot(env.documentsDir()), before);
    verifyBoxesOpenAndTyped();
  }

  // The documents directory is gone when the engine is rooted again: no box
  // can open, and the restore ends with the error dialog, not a report.
  void restoreEndsInErrorWhenTheRootCannotBeSetAgain() {
    AppTestEnvironment env;
    seedShop(env, "Tienda", 1, 2);
    QTemporaryDir elsewhere;
    const QString zipPath = elsewhere.filePath("in.zip");
    writeZip(zipPath, {{"sales.brimlo", readBytes(env.documentsDir() + "/sales.brimlo").toStdString()}});

    RecordedOperations run(env);
    env.fakes().filePicker->answer = zipPath;
    FakeDocumentsDirectory& documents = *env.fakes().documentsDirectory;
    documents.failure = "sin documentos";
    // The limit counts all answers since the start, so the calls already made are added. With 1
    // call so far it is 2: the next lookup still works and the one after it fails.
    documents.answersBeforeFailure = documents.calls + 1;  // the restore's own lookup still answers
    run.restore();
    // The ZIP file itself is good, so without the failing lookup this restore would have ended in
    // a report.
    QCOMPARE(run.success.size(), 0);
    QCOMPARE(run.errors.size(), 1);
    const QString text = run.errors[0][0].toString();
    QVERIFY2(text.startsWith(
                 QString::fromUtf8("Ocurrió un error durante la restauración:\n\nsin documentos\n\nStack trace:\n")),
             qPrintable(text));
    QVERIFY(!run.state.busy());
  }

  void unknownRecordTypesFallBackToUntypedBoxes() {
    AppTestEnvironment env;
    seedShop(env, "Tienda", 1, 2);
    QTemporaryDir elsewhere;
    const QString zipPath = elsewhere.filePath("in.zip");
    writeZipOfAnUnknownRecordType(zipPath);

    RecordedOperations run(env);
    run.restoreFrom(zipPath);
    QCOMPARE(run.success.size(), 1);
    QCOMPARE(run.success[0][0].toString(), QString::fromUtf8("Restauración Completa"));
    const QString text = run.success[0][1].toString();
    // Cuts out the block on the boxes: what follows its heading, up to the next empty line.
    const QString boxes = text.section(QString::fromUtf8("📊 Estado de las cajas:\n"), 1).section("\n\n", 0, 0);
    const QStringList lines = boxes.split('\n');
    // Products and settings are not in the ZIP file and open empty. The sales box then fails as a
    // typed box and again in the second attempt without types, which gives the two error lines.
    // The restore still ends with its report.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QString("  • products: 0 items"));
    QCOMPARE(lines[1], QString("  • settings: 0 items"));
    QVERIFY2(lines[2].startsWith("  • Error with typed boxes: "), qPrintable(boxes));
    QVERIFY2(lines[3].startsWith("  • Error: Failed to reopen boxes - "), qPrintable(boxes));
    // The box stays closed, so code that runs after such a restore cannot count on all three being
    // open.
    QVERIFY(!brimlo::Brimlo().isBoxOpen(kSalesBox));
  }

  // The restore above leaves the shop without its sales; the copy it made
  // first brings them back.
  void everyRestoreCanBeUndoneFromItsCopy() {
    AppTestEnvironment env;
    seedShop(env, "Tienda", 1, 2);
    QTemporaryDir elsewhere;
    writeZipOfAnUnknownRecordType(elsewhere.filePath("in.zip"));
    RecordedOperations run(env);
    run.restoreFrom(elsewhere.filePath("in.zip"));
    QCOMPARE(run.success.size(), 1);
    QVERIFY(!brimlo::Brimlo().isBoxOpen(kSalesBox));
    const QStringList copies = QDir(automaticFolder(env)).entryList(QDir::Files);
    // One restore has made exactly one copy. It is the only place where the sales still exist, as
    // the box file has been replaced by the unknown record.
    QCOMPARE(copies.size(), 1);
    QVERIFY2(copies[0].startsWith("Tienda_backup_"), qPrintable(copies[0]));
    // Waits, because the line on the screen may be brought up to date after the restore itself has
    // ended.
    QTRY_COMPARE(run.state.automaticBackupLine(),
                 lastAutomaticBackupLine(
                     listAutomaticBackups(brimlo::FileSystem::native(), automaticFolder(env).toStdString())));

    // The same state object is used again, which shows that a restore can be started while the
    // sales box is closed.
    run.restoreFrom(automaticFolder(env) + "/" + copies[0]);
    QCOMPARE(run.success.size(), 2);
    const QString report = run.success[1][1].toString();
    for (const char* line : {"  • products: 1 items\n", "  • settings: 1 items\n", "  • sales: 2 items\n"})
      QVERIFY2(report.contains(line), qPrintable(report));
    verifyBoxesOpenAndTyped();
    QCOMPARE(env.salesBox()->length(), std::size_t(2));
    QCOMPARE(env.settingsBox()->getAs<AppSettings>(brimlo::BoxKey(kSettingsKey))->businessName(),
             std::string("Tienda"));
  }

  // A restore asked for while the daily copy is under way waits for it: the
  // copy holds the data as it was, whole, and only then are the files
  // replaced.
  void restoreWaitsForTheDailyCopyInFlight() {
    AppTestEnvironment env;
    seedShop(env, "Tienda", 1, 2);
    const auto before = snapshot(env.documentsDir());
    QTemporaryDir elsewhere;
    writeZipOfAnUnknownRecordType(elsewhere.filePath("in.zip"));
    // A fixed clock gives the daily copy a known file name, which is looked up further down.
    const QDateTime copyTime(QDate(2026, 6, 1), QTime(10, 0));
    AutomaticBackup daily(brimlo::Brimlo(), env.platform(), [copyTime] { return copyTime; });
    FakeDocumentsDirectory& documents = *env.fakes().documentsDirectory;
    // The next lookup of the documents directory is held back, which stops the daily copy halfway.
    // The wait below makes sure that the copy is really under way before the restore starts, or
    // the restore could come first.
    documents.holdNext = true;
    const brimlo::Future<AutomaticBackup::Outcome> copy = daily.checkNow();
    QTRY_VERIFY(documents.holding());

    RecordedOperations run(env);
    env.fakes().filePicker->answer = elsewhere.filePath("in.zip");
    run.state.restoreBrimloDatabase();
    // One operation waiting for its turn is the restore. Until the copy has finished, the boxes
    // must stay open and keep their data.
    QTRY_COMPARE(DatabaseFilesTurn::waiting(), std::size_t(1));
    verifyBoxesOpenAndTyped();
    QCOMPARE(env.salesBox()->length(), std::size_t(2));

    documents.releaseHeld();
    // Once released, the daily copy must finish normally. Only then is the restore awaited, which
    // could not go on before.
    QCOMPARE(env.await(copy), AutomaticBackup::Outcome::Written);
    waitFor(run.state.lastOperation(), 60000);
    QCOMPARE(run.success.size(), 1);
    QCOMPARE(DatabaseFilesTurn::waiting(), std::size_t(0));
    const QString dailyCopy = automaticFolder(env) + "/Tienda_backup_2026-06-01_10-00-00.zip";
    const auto copied = zipContent(dailyCopy);
    // The bytes are compared with the state before either operation, so a copy mixed with restored
    // data would fail. at() throws if a box is missing from the archive.
    for (const char* box : {"sales.brimlo", "products.brimlo", "settings.brimlo"})
      QCOMPARE(copied.at(box), before.at(box));
  }

  // Without its copy a restore could not be undone: it is refused and
  // nothing changes.
  void restoreRefusedWhenItsCopyFails() {
    AppTestEnvironment env;
    seedShop(env, "Tienda", 1, 2);
    // A file in the folder's place means that the folder cannot be created, so writing the copy
    // must fail. The snapshot below includes this file.
    writeBytes(automaticFolder(env), "a file where the folder should be");
    QTemporaryDir elsewhere;
    writeZipOfAnUnknownRecordType(elsewhere.filePath("in.zip"));
    const auto before = snapshot(env.documentsDir());
    RecordedOperations run(env);
    run.restoreFrom(elsewhere.filePath("in.zip"));
    // Neither a report nor the error dialog is expected, only the single message, whose fixed
    // opening is followed by the cause.
    QCOMPARE(run.success.size(), 0);
    QCOMPARE(run.errors.size(), 0);
    QCOMPARE(run.messages.size(), 1);
    const QString text = run.messages[0][0].toString();
    QVERIFY2(text.startsWith(
                 QString::fromUtf8("No se pudo guardar una copia de los datos actuales; la restauración se canceló: ")),
             qPrintable(text));
    QCOMPARE(run.messages[0][1].toString(), QString("error"));
    QCOMPARE(snapshot(env.documentsDir()), before);  // staged files gone too
    verifyBoxesOpenAndTyped();
    QCOMPARE(env.salesBox()->length(), std::size_t(2));
    QVERIFY(!run.state.busy());
  }

  // A keyboard user's Tab brings the focused control into view, with its
  // section: the database buttons lie below the fold.
  void tabKeepsTheFocusedControlInView() {
    AppTestEnvironment env;
    AppTestWindow window(env);
    SettingsScreen settings(window);
    QQuickItem* body = settings.item("settingsBody");
    const auto inView = [&](const char* name) { return shownWithin(body, settings.item(name)); };
    // Checks the premise: if the button were in view from the start, the later checks would prove
    // nothing about scrolling.
    QVERIFY(!inView("restoreButton"));
    settings.item("businessNameField")->forceActiveFocus(Qt::TabFocusReason);
    QVERIFY(tabTo(window, "restoreButton", 20));
    // The whole section must come into view and not just the focused button. Tabbing back with
    // Shift then has to scroll the body up again.
    QTRY_VERIFY(inView("databaseSection"));
    QVERIFY(tabTo(window, "businessNameField", 20, Qt::ShiftModifier));
    QTRY_VERIFY(inView("businessNameField"));
  }

  // The information box names the documents folder and the newest copy.
  void informationBoxTellsOfTheAutomaticCopies() {
    AppTestEnvironment env;
    seedShop(env, "Tienda", 1, 1);
    QVERIFY(QDir().mkpath(automaticFolder(env)));
    // The second file is older than the first, and the third has the latest date but lacks
    // "_backup_" in its name. The expected line therefore comes from the first: "09-07-03" on 5
    // March is told as "9:07". The content "x" shows that the names alone decide.
    for (const char* name : {"Tienda_backup_2024-03-05_09-07-03.zip", "Tienda_backup_2024-03-04_23-00-00.zip",
                             "notas_2025-01-01_10-00-00.zip"})
      writeBytes(automaticFolder(env) + "/" + name, "x");
    AppTestWindow window(env);
    SettingsScreen settings(window);
    // A function and not a stored list, because the waiting checks call it again on each try and
    // must see the lines as they are then.
    const auto lines = [&] {
      QStringList texts;
      for (QQuickItem* line : findAll(settings.screen, "infoLine")) texts << line->property("text").toString();
      return texts;
    };
    const QStringList expected = {"Los backups se guardan en la carpeta Documentos",
                                  "El restore reemplaza toda la base de datos actual",
                                  QString::fromUtf8("La app se reiniciará automáticamente después del restore"),
                                  QString::fromUtf8("Última copia automática: 5/3/2024 9:07")};
    QTRY_COMPARE(lines(), expected);
    // A copy written while the screen shows is told at once.
    AutomaticBackup backup(brimlo::Brimlo(), env.platform());
    window.app().setAutomaticBackup(&backup);
    QCOMPARE(waitFor(backup.checkNow()), AutomaticBackup::Outcome::Written);
    const QString today = QStringLiteral("Última copia automática: ") + QDate::currentDate().toString("d/M/yyyy");
    // value(3) gives an empty text when there are fewer lines, so the check can be repeated while
    // the screen is being updated.
    QTRY_VERIFY2(lines().value(3).startsWith(today), qPrintable(lines().value(3)));
    // The backup object is declared after the window and is destroyed before it, so the
    // application has to let go of the pointer first.
    window.app().setAutomaticBackup(nullptr);
  }
};

QTEST_MAIN(SettingsScreenTest)
#include "settings_screen_test.moc"
