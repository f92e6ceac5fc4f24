#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QUrl>

namespace quilvo {

/// The news screen ("Novedades"): downloads the news document with
/// getUpdates (platform/news_download.h) and holds its Markdown text. Keeps
/// nothing between downloads. A download still running when the screen goes
/// is not cancelled; its answer is dropped.
class NotificationsScreenState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  /// The news address; the program's setting (app_config.h) unless changed.
  Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY urlChanged)
  /// How long a download may take; the program's setting unless changed.
  Q_PROPERTY(int timeoutMs READ timeoutMs WRITE setTimeoutMs NOTIFY timeoutMsChanged)
  Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
  Q_PROPERTY(QString markdown READ markdown NOTIFY markdownChanged)

 public:
  explicit NotificationsScreenState(QObject* parent = nullptr);

  QUrl url() const { return url_; }
  void setUrl(const QUrl& url);
  int timeoutMs() const noexcept { return timeoutMs_; }
  void setTimeoutMs(int ms);
  bool loading() const noexcept { return pending_ > 0; }
  const QString& markdown() const noexcept { return markdown_; }

  /// Starts a new download; the text of the last one started is shown.
  Q_INVOKABLE void getUpdates();

 signals:
  void urlChanged();
  void timeoutMsChanged();
  void loadingChanged();
  void markdownChanged();

 private:
  QUrl url_;
  int timeoutMs_;
  QString markdown_;
  int pending_ = 0;
  int latest_ = 0;
};

}  // namespace quilvo
