#pragma once

// The navigation drawer of the sales screen: its state and behaviour. The
// look is CustomDrawer.qml (with BuildDrawerItem.qml for the entries), which
// the sales screen places on its page:
//
//   CustomDrawer { id: drawer; mailLink: MyApp.contactMailLink }
//   ... ToolButton { onClicked: drawer.open() }

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <memory>
#include <optional>

#include "brimlo/box/box_base_impl.h"
#include "brimlo/box/box_listenable.h"
#include "brimlo/util/async.h"
#include "platform/platform.h"

namespace quilvo {

/// The drawer's state: the header (title and picture) read from the settings
/// record under "userSettings" in box "settings", re-read after every change
/// of that box while the object lives; the fixed entries; the mail link.
///
/// Header rules: no record -> "Quilvo (mini)" over the built-in picture; a
/// record -> its businessName exactly as stored (also when empty) over the
/// file at its backgroundImagePath, or over the built-in picture when that
/// path is null. The path is used as stored, without checking the file.
///
/// The settings box is looked up on the process-wide store root when the
/// object is created; if it is not open the header keeps the no-record look
/// and the failure is printed.
class BuildModernDrawer : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QUrl mailLink READ mailLink WRITE setMailLink NOTIFY mailLinkChanged)
  Q_PROPERTY(quilvo::Platform* platform READ platform WRITE setPlatform NOTIFY platformChanged)
  Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY headerChanged)
  Q_PROPERTY(QUrl headerPicture READ headerPicture NOTIFY headerChanged)
  Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
  Q_PROPERTY(QVariantList entries READ entries CONSTANT)

 public:
  explicit BuildModernDrawer(QObject* parent = nullptr);
  ~BuildModernDrawer() override;

  QUrl mailLink() const { return mailLink_; }
  void setMailLink(const QUrl& link);
  Platform* platform() const { return platform_; }
  void setPlatform(Platform* platform);

  QString headerTitle() const { return headerTitle_; }
  QUrl headerPicture() const { return headerPicture_; }
  QString subtitle() const;
  /// The entries, top to bottom: maps with "icon" (Material Icons name),
  /// "title" and "route".
  static QVariantList entries();

  /// The built-in header picture.
  static QUrl builtInPicture();

  /// Hands the mail link to the platform's URL launcher. Fails with
  /// std::runtime_error "Could not launch <link>" when the launcher answers
  /// that it could not open it.
  brimlo::Future<void> _launchEmail();

  /// _launchEmail for the "Email" link; nobody waits for it, so a failure
  /// only reaches the debug console.
  Q_INVOKABLE void launchEmail();

 signals:
  void mailLinkChanged();
  void platformChanged();
  void headerChanged();

 private:
  void readHeader();

  QUrl mailLink_;
  Platform* platform_ = nullptr;
  QString headerTitle_;
  QUrl headerPicture_;
  std::shared_ptr<brimlo::BoxImpl> settingsBox_;
  std::optional<brimlo::BoxListenable::ListenerId> listener_;
};

}  // namespace quilvo
