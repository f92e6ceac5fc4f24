// Where the file-open dialogs start: the restore's in the documents folder,
// where the backups are written (typing a backup's bare name is enough), with
// the folder of the automatic copies in its sidebar; the picture's in the
// pictures folder.

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/qt_event_loop.h"
#include "platform/qt_platform.h"
#include "support/windows_shell_folders.h"

using quilvo::QtFilePicker;
using quilvo::QtImagePicker;

namespace {

QFileDialog* openDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) return dialog;
  return nullptr;
}

}  // namespace

class FileDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    qputenv("HOME", home_.path().toUtf8());
#ifdef Q_OS_WIN  // the known folders, not HOME, are the user's folders there
    documents_.emplace(quilvo::testing::kDocumentsFolder, QDir::toNativeSeparators(home_.filePath("Documents")));
    pictures_.emplace(quilvo::testing::kPicturesFolder, QDir::toNativeSeparators(home_.filePath("Pictures")));
#endif
    for (auto location : {QStandardPaths::DocumentsLocation, QStandardPaths::PicturesLocation})
      QVERIFY(QDir().mkpath(QStandardPaths::writableLocation(location)));
    // Qt's own dialog, the one a desktop without a native one shows.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  }

  // The automatic copies are one click away, once the folder exists.
  void restoreDialogOffersTheAutomaticCopies() {
    const QDir documents(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    const QUrl copies = QUrl::fromLocalFile(documents.absoluteFilePath(QString::fromUtf8("Copias automáticas")));
    for (bool folderExists : {false, true}) {
      if (folderExists) QVERIFY(documents.mkpath(QString::fromUtf8("Copias automáticas")));
      QtFilePicker files;
      const brimlo::Future<std::optional<QString>> chosen = files.pickFile({"zip"});
      QTRY_VERIFY(openDialog());
      const QList<QUrl> sidebar = openDialog()->sidebarUrls();
      QVERIFY(sidebar.contains(QUrl::fromLocalFile(documents.absolutePath())));
      QCOMPARE(sidebar.contains(copies), folderExists);
      openDialog()->reject();
      QTRY_VERIFY(chosen.isReady());
    }
  }

  void eachDialogStartsInItsFolder_data() {
    QTest::addColumn<bool>("picture");
    QTest::addColumn<QString>("folder");
    QTest::newRow("restore: the backups' folder")
        << false << QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QTest::newRow("picture: the pictures folder")
        << true << QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  }
  void eachDialogStartsInItsFolder() {
    QFETCH(bool, picture);
    QFETCH(QString, folder);
    QVERIFY(folder.startsWith(home_.path()));
    QtFilePicker files;
    QtImagePicker pictures;
    const brimlo::Future<std::optional<QString>> chosen = picture ? pictures.pickImage() : files.pickFile({"zip"});
    QTRY_VERIFY(openDialog());
    QCOMPARE(openDialog()->directory().absolutePath(), QDir(folder).absolutePath());
    openDialog()->reject();
    QTRY_VERIFY(chosen.isReady());
    QVERIFY(!chosen.get().has_value());
  }

 private:
  QTemporaryDir home_;
#ifdef Q_OS_WIN
  std::optional<quilvo::testing::ScopedShellFolder> documents_, pictures_;
#endif
  quilvo::QtEventLoop loop_;
  brimlo::ScopedCurrentLoop engineLoop_{loop_};
};

QTEST_MAIN(FileDialogsTest)
#include "file_dialogs_test.moc"
