import QtQuick
import QtQuick.Controls
import Ostrivel

// The import dialog's multi-line link field, four lines high, bound both ways to the model.
ScrollView {
    id: view

    required property ImportViewModel model

    implicitHeight: metrics.lineSpacing * 4 + field.topPadding + field.bottomPadding

    // The lines of the language's own font, whose line spacing differs between Latin and CJK.
    FontMetrics {
        id: metrics

        font: field.font
    }

    TextArea {
        id: field

        objectName: Names.importField
        text: view.model.text
        placeholderText: "vless://uuid@host:port?params#name"
        wrapMode: TextEdit.WrapAnywhere
        font.pixelSize: 13
        color: Theme.colors.mainText
        Accessible.name: Strings.pasteLink
        onTextChanged: view.model.text = text
        background: Rectangle {
            radius: Theme.inputRadius
            color: Theme.colors.inputFill
            border.width: field.activeFocus ? Theme.focusBorderWidth : Theme.borderWidth
            border.color: field.activeFocus ? Theme.colors.inputFocusBorder : Theme.colors.inputBorder
        }
    }
}
