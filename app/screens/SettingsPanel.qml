import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ostrivel

// The settings: delete the profile (only with a valid one), the leak protection switch, the website
// and its contact page, uninstall the daemon, and the version line.
ModalDialog {
    id: panel

    required property SettingsViewModel model

    objectName: Names.settingsPanel
    title: Strings.settings
    glyph: Icons.settings
    closeObjectName: Names.settingsClose
    maxContentWidth: 380
    initialFocus: panel.model.showDelete ? deleteEntry : websiteEntry
    // From the first frame of the opening to the first of the closing: a close asked for during
    // either transition must reach the opening on screen.
    onAboutToShow: model.opened()
    onAboutToHide: model.closed()

    Connections {
        target: panel.model

        function onCloseRequested() {
            panel.close();
        }
    }
    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Divider {}
        SettingsEntry {
            id: deleteEntry

            objectName: Names.deleteEntry
            visible: panel.model.showDelete
            glyph: Icons.deleteOutline
            text: Strings.deleteProfile
            tint: Theme.colors.errorText
            onClicked: panel.model.deleteProfile()
        }
        Divider { visible: panel.model.showDelete }
        LeakProtectionRow { model: panel.model }
        Divider {}
        SettingsEntry {
            id: websiteEntry

            objectName: Names.websiteEntry
            glyph: Icons.publicGlobe
            text: Strings.website
            onClicked: panel.model.openWebsite()
        }
        SettingsEntry {
            objectName: Names.contactEntry
            glyph: Icons.mailOutline
            text: Strings.contact
            onClicked: panel.model.openContact()
        }
        Divider {}
        SettingsEntry {
            objectName: Names.uninstallEntry
            glyph: Icons.deleteForever
            text: Strings.uninstallService
            tint: Theme.colors.mutedText
            onClicked: panel.model.uninstallService()
        }
        Label {
            objectName: Names.versionText
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 16
            text: panel.model.versionText
            font.pixelSize: Theme.text.labelSmall.size
            font.weight: Theme.text.labelSmall.weight
            font.letterSpacing: Theme.text.labelSmall.letterSpacing
            color: Theme.text.labelSmall.color
        }
    }
}
