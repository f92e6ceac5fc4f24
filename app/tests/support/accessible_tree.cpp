/*
 * Walks the accessibility tree under an object and gathers the nodes that show into one flat list,
 * from which the lookup by role then picks its names.
 */
#include "support/accessible_tree.h"

namespace quilvo::testing {

namespace {

void collect(QAccessibleInterface* parent, std::vector<AccessibleNode>& out) {
  for (int i = 0; i < parent->childCount(); ++i) {
    QAccessibleInterface* child = parent->child(i);
    if (!child || !child->isValid()) continue;
    const QAccessible::State state = child->state();
    // What the desktop's bus marks as not showing is skipped, with all under it.
    if (state.invisible || state.offscreen) continue;
    // Added before the descent, so a parent stands before its descendants.
    out.push_back({child->role(), child->text(QAccessible::Name), child});
    collect(child, out);
  }
}

}  // namespace

std::vector<AccessibleNode> shownAccessibleNodes(QObject* root) {
  std::vector<AccessibleNode> nodes;
  // A null root, or one without an accessible interface, gives an empty list.
  if (QAccessibleInterface* top = root ? QAccessible::queryAccessibleInterface(root) : nullptr) collect(top, nodes);
  return nodes;
}

QStringList shownAccessibleNames(QObject* root, QAccessible::Role role) {
  QStringList names;
  for (const AccessibleNode& node : shownAccessibleNodes(root))
    if (node.role == role) names << node.name;
  return names;
}

}  // namespace quilvo::testing
