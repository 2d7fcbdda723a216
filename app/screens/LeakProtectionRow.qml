import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ostrivel

// The leak protection switch with its name and what it does, and, while a tunnel made with the
// other choice is up, the note that the change waits for the next connect. A screen reader hears
// the switch by its name, with the explanation as its description.
ColumnLayout {
    id: row

    required property SettingsViewModel model

    Layout.fillWidth: true
    Layout.topMargin: 8
    Layout.bottomMargin: 8
    spacing: 4

    RowLayout {
        Layout.fillWidth: true
        spacing: 12

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Label {
                Layout.fillWidth: true
                text: Strings.leakProtection
                font.pixelSize: 14
                color: Theme.colors.mainText
                wrapMode: Text.Wrap
                Accessible.ignored: true
            }
            StyledLabel {
                Layout.fillWidth: true
                textStyle: Theme.text.bodySmall
                text: Strings.leakProtectionDesc
                wrapMode: Text.Wrap
                Accessible.ignored: true
            }
        }
        Switch {
            id: toggle

            objectName: Names.leakProtectionSwitch
            checked: row.model.leakProtection
            focusPolicy: Qt.StrongFocus
            Accessible.name: Strings.leakProtection
            Accessible.description: Strings.leakProtectionDesc
            // The press has already flipped the switch; the model's value stays what it shows.
            onToggled: {
                row.model.setLeakProtection(checked);
                checked = Qt.binding(() => row.model.leakProtection);
            }

            FocusRing {
                visible: toggle.visualFocus
                ringRadius: 8
            }
        }
    }
    StyledLabel {
        objectName: Names.leakProtectionNote
        Layout.fillWidth: true
        visible: row.model.showNextConnectNote
        textStyle: Theme.text.bodySmall
        color: Theme.colors.accent
        text: Strings.leakProtectionNextConnect
        wrapMode: Text.Wrap
    }
}
