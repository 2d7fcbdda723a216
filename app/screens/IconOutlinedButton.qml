import QtQuick
import QtQuick.Controls
import Ostrivel

// The outlined button with an icon before its label, the two centred together. A label too long
// for a narrow button is drawn smaller rather than running over the frame.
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
                width: 18
                color: Theme.colors.outlinedButtonText
            }
            Label {
                objectName: Names.buttonLabel
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, button.availableWidth - 18 - parent.spacing)
                text: button.text
                font: button.font
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 10
                color: Theme.colors.outlinedButtonText
                Accessible.ignored: true
            }
        }
    }
}
