#pragma once

#include <QString>
#include <QUrl>

#include "brimlo/util/async.h"

namespace quilvo {

/// The text shown when there is no news to show.
inline constexpr char kNoNewsText[] = "No hay novedades aún";

/// `getUpdates`: one GET of `url` with Qt Network, with no headers of its own,
/// through a network client made for this call and dropped after it. Gives the
/// body decoded as UTF-8 when the answer is status 200 with a non-empty body
/// that is valid UTF-8; anything else (another status, an empty body, invalid
/// UTF-8, no network, a refused connection, a failed TLS handshake, no whole
/// answer within `timeoutMs`) gives kNoNewsText. Never fails. Redirections
/// are followed unless they lead from HTTPS to HTTP (Qt's default).
/// Must be called on the UI thread, with the engine's loop current.
brimlo::Future<QString> getUpdates(const QUrl& url, int timeoutMs);

}  // namespace quilvo
