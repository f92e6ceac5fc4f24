#pragma once

// What a screen reader is told of Qt Quick's items (6.4), mended in these ways:
// - a disabled control ("Guardar Venta" with an empty cart, the backup
//   buttons while a backup runs, a calendar's days after today) reads as
//   disabled and offers no action; Qt Quick reads every control as enabled
//   and carries out a press asked of a disabled one;
// - while a modal dialog shows, the screen behind it does not show to a
//   screen reader either, as it takes no input: a dialog's "Agregar" is then
//   the only "Agregar" to be found, not also the screen's floating button.
// - a popup without a dialog's title (the date-range picker) is named by its
//   "title" property;
// - a label's text interface reads the label's text (Qt Quick gives it none),
//   and a press asked of a label inside a card or a button presses that;
// - an item that lists names in its `accessibleActions` property (a sale
//   card's "Eliminar") offers them as actions, done by its
//   doAccessibleAction(name) function;
// - a text field offers the editable-text interface, so that its text can be
//   set, inserted or deleted without the keyboard, as in other toolkits.
// The accessible items are otherwise Qt Quick's own.

namespace quilvo {

/// Installs the accessible items described above for every Qt Quick item
/// made accessible from now on. Call once the application object exists;
/// calling it again does nothing.
void installAccessibleItems();

}  // namespace quilvo
