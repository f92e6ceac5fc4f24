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

/// The program's news, a Markdown document downloaded by the news screen
/// ("Novedades") with one HTTPS GET.
inline constexpr char kNewsUrl[] = "https://descargas.quilvoventas.es/novedades/NOVEDADES.md";

/// How long the news download may take in all (connection, TLS, answer)
/// before it counts as failed: long enough for a slow shop connection, short
/// enough that the spinner does not stay.
inline constexpr int kNewsTimeoutMs = 15000;

/// The folder inside the documents directory that holds the automatic copies
/// of the database (screens/backup/automatic_backup.h); the restore's file dialog
/// offers it beside the documents folder.
inline constexpr char kAutomaticBackupFolder[] = "Copias automáticas";

/// The drawer's mail link: "mailto:" followed by the contact address.
inline QUrl contactMailLink() { return QUrl(QStringLiteral("mailto:") + QString::fromLatin1(kContactEmail)); }

/// The news address as a URL.
inline QUrl newsUrl() { return QUrl(QString::fromLatin1(kNewsUrl)); }

}  // namespace quilvo::config
