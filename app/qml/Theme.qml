pragma Singleton
import QtQuick

// The program's look, set once: the palette, the type sizes, the corner radii
// and the spacings every screen draws with. A screen names a colour by what
// it is for (`Theme.cardBorder`) or, for the accents the screens share, by
// its hue (`Theme.blue`); it never writes a colour or a size of its own.
//
//   Label { color: Theme.textSecondary; font.pixelSize: Theme.fontCaption }
QtObject {
    // The accents.
    readonly property color blue: "#1E88E5"
    readonly property color blueLight: "#42A5F5"
    readonly property color blueDark: "#1565C0"
    readonly property color blueDeep: "#0D47A1"
    readonly property color navy: "#1A237E"
    readonly property color green: "#43A047"
    readonly property color greenLight: "#9CCC65"
    readonly property color red: "#E53935"
    readonly property color redPressed: "#C62828"
    readonly property color redDeep: "#7F0000"
    readonly property color orange: "#FB8C00"
    readonly property color orangeLight: "#FFB74D"
    readonly property color amber: "#FF9800"
    readonly property color orangeSoft: "#FFA726"
    readonly property color coral: "#FF7043"
    readonly property color coralPressed: "#F4511E"
    readonly property color tomato: "#F44336"
    readonly property color rust: "#BF360C"
    readonly property color purple: "#8E24AA"
    readonly property color pink: "#EC407A"
    readonly property color white: "white"
    readonly property color black: "black"
    readonly property color none: "transparent"

    // Pale fills behind an accent.
    readonly property color bluePale: "#E3F2FD"
    readonly property color blueHover: "#EAF2FD"
    readonly property color bluePressed: "#D6E6FB"
    readonly property color blueRange: "#BBDEFB"
    readonly property color blueBorder: "#90CAF9"
    readonly property color greenPale: "#E8F5E9"
    readonly property color redPale: "#FFEBEE"
    readonly property color orangePale: "#FFF3E0"

    // Surfaces and their edges.
    readonly property color pageBackground: "#FAFAFA"
    readonly property color settingsBackground: "#F7F8FA"
    readonly property color cardBorder: "#EEEEEE"
    readonly property color sectionBorder: "#E6E8EC"
    readonly property color divider: "#E0E0E0"
    readonly property color fieldFill: "#F5F5F5"
    readonly property color chipFill: "#F0F0F0"
    readonly property color outline: "#BDBDBD"
    readonly property color fieldOutline: "#9E9E9E"
    readonly property color messageNeutral: "#323232"

    // Texts.
    readonly property color textPrimary: "#212121"
    readonly property color textSecondary: "#616161"
    readonly property color textHint: "#757575"
    readonly property color textFaint: "#9E9E9E"
    readonly property color textDisabled: "#BDBDBD"

    // The blue-grey of the drawer and the settings screen.
    readonly property color slate: "#2F4F4F"
    readonly property color slateText: "#263238"
    readonly property color slateDark: "#37474F"
    readonly property color slateIcon: "#546E7A"
    readonly property color slateLabel: "#607D8B"
    readonly property color slateHint: "#78909C"
    readonly property color slateDivider: "#CFD8DC"
    readonly property color slatePale: "#ECEFF1"

    // Type sizes, largest first.
    readonly property int fontScreenTitle: 28
    readonly property int fontQuantity: 26
    readonly property int fontPickedDay: 24
    readonly property int fontHeadline: 22
    readonly property int fontSectionTitle: 20
    readonly property int fontLarge: 18
    readonly property int fontEmpty: 17
    readonly property int fontEmphasis: 16
    readonly property int fontBody: 15
    readonly property int fontSmall: 14
    readonly property int fontLabel: 13
    readonly property int fontCaption: 12

    // Icon sizes.
    readonly property int iconSmall: 18
    readonly property int iconMedium: 20
    readonly property int iconLarge: 22
    readonly property int icon: 24

    // Corner radii.
    readonly property int radiusSmall: 4
    readonly property int radiusControl: 8
    readonly property int radiusSquare: 10
    readonly property int radiusCard: 12
    readonly property int radiusFloating: 16
    readonly property int radiusSection: 20

    // Spacings and margins.
    readonly property int spacingTiny: 4
    readonly property int spacingSmall: 8
    readonly property int spacing: 12
    readonly property int spacingLarge: 16
    readonly property int spacingSection: 24
    readonly property int pageMargin: 16
    readonly property int floatingMargin: 24

    // The screen header's height.
    readonly property int headerHeight: 64
}
