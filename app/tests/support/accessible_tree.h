#pragma once

// What a screen reader finds in a window: the accessibility tree that the
// desktop's bus (AT-SPI, UI Automation) publishes, walked in its own order.

#include <QAccessible>
#include <QObject>
#include <QString>
#include <vector>

namespace quilvo::testing {

/// One node of the accessibility tree.
struct AccessibleNode {
  QAccessible::Role role;
  QString name;
  QAccessibleInterface* node;
};

/// The nodes under `root`, a window or an item (itself excluded), that show on screen, depth first
/// in the tree's child order, which is the order a screen reader reads them in.
std::vector<AccessibleNode> shownAccessibleNodes(QObject* root);

/// The names of the nodes of `role` in shownAccessibleNodes(root), in order.
QStringList shownAccessibleNames(QObject* root, QAccessible::Role role);

}  // namespace quilvo::testing
