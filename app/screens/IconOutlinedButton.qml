import QtQuick
import QtQuick.Controls
import Ostrivel

// The outlined button with an icon before its label, the two centred together.
OutlinedButton {
    id: button

    property string glyph

    contentItem: Item {
        Row {
            anchors.centerIn: parent
            spacing: 8

            Icon {
                anchors.verticalCenter: parent.verticalCenter
                text: button.glyph
                size: 18
                color: Theme.colors.outlinedButtonText
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                font: button.font
                color: Theme.colors.outlinedButtonText
            }
        }
    }
}
