// Every program that loads the "Quilvo" QML module compiles this file in:
// the module's plugin is a static library, so the program must import it.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(QuilvoPlugin)
