#pragma once

// Qt Quick (6.4) tells a screen reader that every control is enabled, also
// one the user cannot press ("Guardar Venta" with an empty cart, the backup
// buttons while a backup runs): its accessible items never report the
// disabled state, and they carry out a press asked of a disabled control.
// This installs accessible items that report the state from the item's own
// enabled flag and offer a disabled item no action, and are otherwise Qt
// Quick's own.

namespace quilvo {

/// Makes the accessible items of Qt Quick report a disabled item as
/// disabled and ignore the actions asked of it. Call once the application object exists; calling it again does
/// nothing.
void installAccessibleEnabledState();

}  // namespace quilvo
