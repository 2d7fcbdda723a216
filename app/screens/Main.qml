import QtQuick
import QtQuick.Controls.Material
import Ostrivel

// The one window. Its size, position and title are set from C++ before it is shown.
ApplicationWindow {
    objectName: Names.mainWindow
    visible: false
    color: Theme.colors.pageBackground
    font.family: Strings.fontFamily
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: Theme.colors.primary
    Material.primary: Theme.colors.primary
    Material.background: Theme.colors.pageBackground
    Material.foreground: Theme.colors.mainText

    ServiceGate {
        anchors.fill: parent
        model: App.serviceGate
    }
}
