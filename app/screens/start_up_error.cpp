/*
 * Turns the point start-up had reached into fixed Spanish texts, settled in the constructor so
 * that the getters only hand out stored strings. Which progress field is empty picks the case: no
 * documents directory, a directory with no box being opened, or a named box. The failure's own
 * text follows a prefix in the detail, whatever the case.
 */
#include "start_up_error.h"

#include <QDir>

namespace quilvo {

StartUpError::StartUpError(const StartUpProgress& progress, const std::string& error, QObject* parent)
    : QObject(parent), detail_(QStringLiteral("Detalle: ") + QString::fromStdString(error)) {
  const QString documents = QString::fromStdString(progress.documentsDir);
  if (documents.isEmpty()) {
    message_ = QStringLiteral("No se encontró la carpeta de documentos, donde se guardan los datos.");
    advice_ =
        QStringLiteral("Compruebe que la carpeta de documentos de su usuario existe y se puede escribir en ella.");
    // Leaves before the restore advice, which needs a file to replace; filePath_ stays empty.
    return;
  }
  if (progress.openingBox.empty()) {
    filePath_ = QDir::toNativeSeparators(documents);
    message_ = QStringLiteral("No se pudieron preparar los datos en la carpeta:");
  } else {
    // Directory "/data" and box "sales" give "/data/sales.brimlo", shown with the platform's own
    // separators.
    filePath_ =
        QDir::toNativeSeparators(QDir(documents).filePath(QString::fromStdString(progress.openingBox) + ".brimlo"));
    message_ = QStringLiteral("No se pudo leer el archivo de datos:");
  }
  advice_ = QStringLiteral(
      "Para recuperar sus datos, reemplace el archivo por el de una copia de seguridad "
      "(el ZIP que crea Ajustes contiene los archivos de datos). "
      "Para revisar el archivo sin cambiarlo, ejecute «brimlo verify» con ese archivo.");
}

QString StartUpError::heading() const { return QStringLiteral("No se pudo abrir Quilvo Ventas"); }

}  // namespace quilvo
