import QtQuick
import QtQuick.Controls
import Ostrivel

// Stands where the home screen goes once the daemon is connected.
Item {
    objectName: Names.readyPage

    Label {
        anchors.centerIn: parent
        text: Strings.appTitle
        font.pixelSize: Theme.text.headlineMedium.size
        font.weight: Theme.text.headlineMedium.weight
        color: Theme.colors.mainText
    }
}
