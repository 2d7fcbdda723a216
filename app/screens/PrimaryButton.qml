import QtQuick
import QtQuick.Controls
import Ostrivel

// The filled violet button. While `busy` it shows a small white spinner in place of its label.
// Screen readers can press it, and it is named by its label; Space and Return press it.
Button {
    id: button

    property bool busy: false

    implicitHeight: Theme.buttonHeight
    topInset: 0
    bottomInset: 0
    font.pixelSize: Theme.text.buttonLabel.size
    font.weight: Theme.text.buttonLabel.weight
    font.letterSpacing: Theme.text.buttonLabel.letterSpacing
    font.capitalization: Font.MixedCase
    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()

    contentItem: Item {
        Label {
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width)
            visible: !button.busy
            text: button.text
            font: button.font
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 10
            color: Theme.colors.onFilledButton
            Accessible.ignored: true
        }
        Spinner {
            objectName: Names.installSpinner
            anchors.centerIn: parent
            visible: button.busy
            width: 20
            height: 20
            lineWidth: 2
            color: Theme.colors.onFilledButton
        }
    }

    background: Rectangle {
        radius: Theme.buttonRadius
        color: Theme.colors.filledButton
        opacity: button.down ? 0.85 : 1

        FocusRing {
            visible: button.visualFocus
            ringRadius: Theme.buttonRadius
        }
    }
}
