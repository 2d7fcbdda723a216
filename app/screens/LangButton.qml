import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import Ostrivel

// One language button of the title bar: violet and bold on a light violet ground when selected,
// grey otherwise; the toolkit's ripple on press. Named by its label.
ToolButton {
    id: button

    property bool selected: false

    implicitHeight: 28
    implicitWidth: 36
    padding: 0
    font.pixelSize: 11
    font.weight: selected ? Font.Bold : Font.Normal
    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()

    contentItem: Label {
        text: button.text
        font: button.font
        color: button.selected ? Theme.colors.accent : Theme.colors.mutedText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 6
        color: button.selected ? Qt.rgba(Theme.colors.accent.r, Theme.colors.accent.g, Theme.colors.accent.b, 0.12)
                               : "transparent"

        Ripple {
            anchors.fill: parent
            clipRadius: 6
            pressed: button.pressed
            anchor: button
            active: button.down
            color: button.Material.rippleColor
        }
    }
}
