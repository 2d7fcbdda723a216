import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ostrivel

// Takes a vless:// link typed or pasted into the field, or straight from the clipboard. Each
// opening starts empty; after a successful import the dialog closes itself a second later.
ModalDialog {
    id: dialog

    required property ImportViewModel model

    objectName: Names.importDialog
    title: Strings.importTitle
    glyph: Icons.download
    closeObjectName: Names.importClose
    initialFocus: linkField.field
    // From the first frame of the opening to the first of the closing: a close asked for during
    // either transition must reach the opening on screen.
    onAboutToShow: model.opened()
    onAboutToHide: model.closed()

    Connections {
        target: dialog.model

        function onCloseRequested() {
            dialog.close();
        }
    }
    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        StyledLabel {
            Layout.fillWidth: true
            text: Strings.pasteLink
            wrapMode: Text.Wrap
            textStyle: Theme.text.bodySmall
        }
        LinkField {
            id: linkField

            Layout.fillWidth: true
            model: dialog.model
        }
        Label {
            objectName: Names.importMessage
            Layout.fillWidth: true
            visible: dialog.model.hasMessage
            text: dialog.model.message
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: dialog.model.messageColor
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 12

            IconOutlinedButton {
                objectName: Names.clipboardButton
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                glyph: Icons.contentPaste
                text: Strings.clipboard
                onClicked: dialog.model.importFromClipboard()
            }
            PrimaryButton {
                objectName: Names.importConfirm
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: Strings.importBtn
                onClicked: dialog.model.importFromText()
            }
        }
    }
}
