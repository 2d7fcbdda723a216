import QtQuick
import Ostrivel

// The connected time in a card: a timer icon and H:M:S in digits of one width, so the box keeps
// its size as the seconds tick.
Card {
    id: box

    property alias text: time.text

    objectName: Names.timeBox
    implicitHeight: 52
    border.color: Qt.rgba(Theme.colors.outline.r, Theme.colors.outline.g, Theme.colors.outline.b, 0.2)

    Row {
        anchors.centerIn: parent
        spacing: 8

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            text: Icons.timer
            size: 18
            color: Theme.colors.accent
        }
        TabularText {
            id: time

            objectName: Names.timeText
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: Theme.colors.mainText
        }
    }
}
