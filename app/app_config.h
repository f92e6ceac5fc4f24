#pragma once

// Settings of the program, fixed at build time. The program reads no
// configuration at run time.

#include <QString>
#include <QUrl>

namespace quilvo::config {

/// The window title and the application name reported to the platform.
inline constexpr char kAppTitle[] = "Quilvo Ventas";

/// Where the drawer's "Email" link writes to: the shop software's support desk.
inline constexpr char kContactEmail[] = "soporte@quilvoventas.es";

/// The drawer's mail link: "mailto:" followed by the contact address.
inline QUrl contactMailLink() { return QUrl(QStringLiteral("mailto:") + QString::fromLatin1(kContactEmail)); }

}  // namespace quilvo::config
