import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import Ostrivel

// One language button of the title bar: violet and bold on a light violet ground when selected,
// grey otherwise; the toolkit's ripple on press. Screen readers hear the language's full name
// and whether it is the one selected; Space and Return press it.
ToolButton {
    id: button

    property bool selected: false
    property string languageName

    implicitHeight: 28
    implicitWidth: 36
    padding: 0
    font.pixelSize: 11
    font.weight: selected ? Font.Bold : Font.Normal
    Accessible.name: languageName
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.onPressAction: if (enabled) clicked()
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()

    contentItem: Label {
        text: button.text
        font: button.font
        color: button.selected ? Theme.colors.accent : Theme.colors.mutedText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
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
        FocusRing {
            visible: button.visualFocus
            ringRadius: 6
        }
    }
}
