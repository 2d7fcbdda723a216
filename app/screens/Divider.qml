import QtQuick
import QtQuick.Layouts
import Ostrivel

// A 1-pixel line across the available width in the theme's divider colour.
Rectangle {
    Layout.fillWidth: true
    implicitHeight: 1
    color: Theme.colors.divider
}
