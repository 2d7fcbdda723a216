import QtQuick
import QtQuick.Controls
import Ostrivel

// A failure's text in red on a pale red box.
Rectangle {
    id: box

    property alias text: label.text

    objectName: Names.errorBox
    implicitHeight: label.implicitHeight + 24
    radius: Theme.buttonRadius
    color: Theme.colors.errorBoxBackground
    border.width: Theme.borderWidth
    border.color: Theme.colors.errorBoxBorder

    Label {
        id: label

        anchors.fill: parent
        anchors.margins: 12
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: Theme.colors.errorText
    }
}
