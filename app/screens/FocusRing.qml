import QtQuick
import Ostrivel

// The keyboard focus mark of a control: a ring in the theme's focus colour just outside the
// control's shape. Put it in the control's background and show it while the control has focus
// from the keyboard.
Rectangle {
    property real ringRadius: 12

    anchors.fill: parent
    anchors.margins: -3
    radius: ringRadius + 3
    color: "transparent"
    border.width: 2
    border.color: Theme.colors.focusRing
}
