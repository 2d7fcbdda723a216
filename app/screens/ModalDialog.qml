import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Ostrivel

// A modal dialog over a dimmed barrier; a click on the barrier or Escape closes it. Its header is
// the icon, title and close button of the dialogs; its title names it for screen readers. Open it
// with openFrom(): the keyboard focus moves into the dialog, to `initialFocus`, and when the dialog
// closes it goes back to the control that opened it.
Dialog {
    id: dialog

    property string glyph
    property string closeObjectName
    property real maxContentWidth: 400
    property Item initialFocus
    property T.Control opener
    property bool openedByKeyboard: false

    // The focus ring shows inside only when the dialog was opened from the keyboard.
    function openFrom(control: T.Control) {
        opener = control;
        openedByKeyboard = control.visualFocus;
        open();
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    // At the narrowest window the dialog keeps 16 on each side, so its buttons keep their labels.
    width: Math.min(maxContentWidth + leftPadding + rightPadding, parent.width - 32)
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 20
    topPadding: 12

    // On its way out, before the popup hands the focus back to the window on its own.
    Connections {
        target: dialog

        function onOpened() {
            if (dialog.initialFocus)
                dialog.initialFocus.forceActiveFocus(dialog.openedByKeyboard ? Qt.TabFocusReason : Qt.OtherFocusReason);
        }
        function onAboutToHide() {
            if (dialog.opener)
                dialog.opener.forceActiveFocus(dialog.openedByKeyboard ? Qt.TabFocusReason : Qt.OtherFocusReason);
        }
    }

    Overlay.modal: Rectangle {
        objectName: Names.dialogBarrier
        color: Theme.colors.barrier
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
