import QtQuick
import QtQuick.Controls
import Ostrivel

// The main screen: the title bar over a scrolling column with the connection button, the state of
// the connection and the profile, and the buttons that open the import dialog and the settings.
Item {
    id: screen

    required property HomeViewModel model
    required property ImportViewModel importModel
    required property SettingsViewModel settingsModel

    objectName: Names.homeScreen
    // The animations follow each shown status one frame after it was drawn.
    Component.onCompleted: model.setWindow(Window.window)

    TitleBar {
        id: bar

        anchors.left: parent.left
        anchors.right: parent.right
        model: screen.model
    }
    Flickable {
        id: flick

        anchors.fill: parent
        anchors.topMargin: bar.height
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        HomeColumn {
            id: column

            x: (flick.width - width) / 2
            y: 24
            width: Math.min(flick.width - 48, 400)
            model: screen.model
            onImportClicked: importDialog.openFrom(importButton)
            onSettingsClicked: settingsPanel.openFrom(settingsButton)
        }
    }
    ImportDialog {
        id: importDialog

        model: screen.importModel
    }
    SettingsPanel {
        id: settingsPanel

        model: screen.settingsModel
    }
}
