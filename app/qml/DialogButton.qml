import QtQuick
import QtQuick.Controls

// A text button of a dialog's button row, flat unless given a background,
// its text as written ("Cancelar", not the toolkit's capitals).
Button {
    flat: true
    font.capitalization: Font.MixedCase
    Accessible.name: text
}
