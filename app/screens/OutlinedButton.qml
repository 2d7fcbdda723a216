import QtQuick
import QtQuick.Controls
import Ostrivel

// The outlined button: violet text in a thin frame. Screen readers can press it, and it is named
// by its label; Space and Return press it.
Button {
    id: button

    implicitHeight: Theme.buttonHeight
    topInset: 0
    bottomInset: 0
    leftPadding: 8
    rightPadding: 8
    font.pixelSize: Theme.text.labelLarge.size
    font.weight: Theme.text.labelLarge.weight
    font.capitalization: Font.MixedCase
    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()

    contentItem: Label {
        text: button.text
        font: button.font
        color: Theme.colors.outlinedButtonText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }

    background: Rectangle {
        radius: Theme.buttonRadius
        color: button.down ? Theme.colors.accentTint : "transparent"
        border.width: Theme.borderWidth
        border.color: Theme.colors.outlinedButtonBorder

        FocusRing {
            visible: button.visualFocus
            ringRadius: Theme.buttonRadius
        }
    }
}
