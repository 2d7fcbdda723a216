import QtQuick
import QtQuick.Controls
import Ostrivel

// The outlined button with an icon before its label.
OutlinedButton {
    id: button

    property string glyph

    contentItem: Row {
        spacing: 8

        Item {
            // Centres the row in the button.
            width: (button.availableWidth - icon.width - label.width - 8) / 2
            height: 1
        }
        Icon {
            id: icon

            anchors.verticalCenter: parent.verticalCenter
            text: button.glyph
            size: 18
            color: Theme.colors.outlinedButtonText
        }
        Label {
            id: label

            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            font: button.font
            color: Theme.colors.outlinedButtonText
        }
    }
}
