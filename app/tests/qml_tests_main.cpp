// Runs the Qt Quick Test cases in tests/qml/tst_*.qml.
//
// Before the first case: the engine loop is bound to Qt's, the process-wide
// store root is rooted in a temporary documents directory with the three boxes
// open (empty), the platform facilities are fakes, and the MyApp singleton
// exists. The boxes are shared by every case of the run: a case removes what
// it adds.

#include <QQmlEngine>
#include <QtQuickTest>
#include <memory>

#include "my_app.h"
#include "support/app_test_env.h"

class QuilvoQmlTestSetup : public QObject {
  Q_OBJECT

 public slots:
  void applicationAvailable() {
    env_ = std::make_unique<quilvo::testing::AppTestEnvironment>();
    app_ = std::make_unique<quilvo::MyApp>(env_->platform());
    app_->applyApplicationSettings(*QCoreApplication::instance());
  }
  void qmlEngineAvailable(QQmlEngine* engine) { engine->addImportPath(QStringLiteral("qrc:/qt/qml")); }
  void cleanupTestCase() {
    app_.reset();
    env_.reset();
  }

 private:
  std::unique_ptr<quilvo::testing::AppTestEnvironment> env_;
  std::unique_ptr<quilvo::MyApp> app_;
};

QUICK_TEST_MAIN_WITH_SETUP(quilvo_qml_tests, QuilvoQmlTestSetup)
#include "qml_tests_main.moc"
