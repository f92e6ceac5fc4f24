/*
 * Runs news downloads on request and publishes the text of the latest one through change signals.
 * Changing the address or the timeout starts nothing by itself; getUpdates reads both when it is
 * called.
 */
#include "notifications_screen.h"

#include <QPointer>

#include "app_config.h"
#include "platform/news_download.h"

namespace quilvo {

NotificationsScreenState::NotificationsScreenState(QObject* parent)
    : QObject(parent), url_(config::newsUrl()), timeoutMs_(config::kNewsTimeoutMs) {}

void NotificationsScreenState::setTimeoutMs(int ms) {
  if (ms == timeoutMs_) return;
  timeoutMs_ = ms;
  emit timeoutMsChanged();
}

void NotificationsScreenState::setUrl(const QUrl& url) {
  if (url == url_) return;
  url_ = url;
  emit urlChanged();
}

void NotificationsScreenState::getUpdates() {
  const int call = ++latest_;
  if (pending_++ == 0) emit loadingChanged();
  QPointer<NotificationsScreenState> self(this);
  quilvo::getUpdates(url_, timeoutMs_).onComplete([self, call](const brimlo::Future<QString>& done) {
    if (!self) return;  // the screen is gone: the answer is dropped
    if (call == self->latest_ && done.get() != self->markdown_) {
      self->markdown_ = done.get();
      emit self->markdownChanged();
    }
    // Superseded calls count here too: with two downloads running, loading stays true until both
    // have ended, even if the newer finished first.
    if (--self->pending_ == 0) emit self->loadingChanged();
  });
}

}  // namespace quilvo
