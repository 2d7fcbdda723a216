import QtQuick
import QtQuick.Controls
import Ostrivel

// The import dialog's multi-line link field, four lines high with room below the fourth, bound
// both ways to the model. Its hint is drawn in the theme's input hint style; Tab moves on rather
// than typing a tab, which no link holds.
ScrollView {
    id: view

    required property ImportViewModel model
    readonly property alias field: field

    implicitHeight: metrics.lineSpacing * 4 + field.topPadding + field.bottomPadding

    FontMetrics {
        id: metrics

        font: field.font
    }

    TextArea {
        id: field

        objectName: Names.importField
        text: view.model.text
        wrapMode: TextEdit.WrapAnywhere
        padding: 12
        font.pixelSize: 13
        color: Theme.colors.mainText
        Accessible.name: Strings.pasteLink
        onTextChanged: view.model.text = text
        Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
        Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
        background: Rectangle {
            radius: Theme.inputRadius
            color: Theme.colors.inputFill
            border.width: field.activeFocus ? Theme.focusBorderWidth : Theme.borderWidth
            border.color: field.activeFocus ? Theme.colors.inputFocusBorder : Theme.colors.inputBorder

            StyledLabel {
                objectName: Names.importHint
                x: field.leftPadding
                y: field.topPadding
                width: field.width - field.leftPadding - field.rightPadding
                visible: field.length === 0 && field.preeditText.length === 0
                text: "vless://uuid@host:port?params#name"
                wrapMode: Text.WrapAnywhere
                textStyle: Theme.text.inputHint
                Accessible.ignored: true
            }
        }
    }
}
