#include "widgets/tab_fence.h"

#include <QtQuick/private/qquickitem_p.h>

namespace quilvo {

// Qt Quick fences the tab chain at popups only; the flag it reads for them
// is not offered to QML.
void TabFence::enclose(QQuickItem* item) {
  if (item) QQuickItemPrivate::get(item)->isTabFence = true;
}

}  // namespace quilvo
