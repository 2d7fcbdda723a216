import QtQuick
import QtQuick.Controls.Material
import Ostrivel

// The one window. Its size, position and title are set from C++ before it is shown. The style's
// own theme follows the app's mode, so the stock parts (hover, press, ripple, tooltips, scroll
// bars) are dark in dark; every text takes the language's faces from here.
ApplicationWindow {
    objectName: Names.mainWindow
    visible: false
    color: Theme.colors.pageBackground
    font: Strings.font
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
