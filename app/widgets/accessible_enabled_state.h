#pragma once

// Qt Quick (6.4) tells a screen reader that every control is enabled, also
// one the user cannot press ("Guardar Venta" with an empty cart, the backup
// buttons while a backup runs): its accessible items never report the
// disabled state. This installs accessible items that report it from the
// item's own enabled flag, and are otherwise Qt Quick's own.

namespace quilvo {

/// Makes the accessible items of Qt Quick report a disabled item as
/// disabled. Call once the application object exists; calling it again does
/// nothing.
void installAccessibleEnabledState();

}  // namespace quilvo
