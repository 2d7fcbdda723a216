import QtQuick
import QtQuick.Controls
import Ostrivel

// A modal dialog over a dimmed barrier; a click on the barrier closes it. Its header is the icon,
// title and close button of the dialogs; its title names it for screen readers.
Dialog {
    id: dialog

    property string glyph
    property string closeObjectName
    property real maxContentWidth: 400

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(maxContentWidth + leftPadding + rightPadding, parent.width - 80)
    modal: true
    dim: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 24
    topPadding: 12

    Overlay.modal: Rectangle {
        objectName: Names.dialogBarrier
        color: Qt.rgba(0, 0, 0, 0.54)
    }
    background: Rectangle {
        radius: 28
        color: Theme.colors.card
    }
    header: DialogHeader {
        glyph: dialog.glyph
        title: dialog.title
        closeObjectName: dialog.closeObjectName
        onCloseClicked: dialog.close()
    }
}
