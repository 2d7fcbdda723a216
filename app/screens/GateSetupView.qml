import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ostrivel

// Welcome and setup: what the app offers, and the one button that installs the helper. The
// button, and the error of the last run above it, stay whole at the foot of the window; what does
// not fit above them scrolls.
Item {
    id: view

    required property ServiceGateModel model
    readonly property real columnWidth: Math.min(width - 48, 400)

    objectName: Names.setupView

    Flickable {
        id: flick

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: foot.top
        anchors.bottomMargin: 16
        contentHeight: intro.implicitHeight + intro.y
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        SetupIntro {
            id: intro

            x: (view.width - view.columnWidth) / 2
            y: 32
            width: view.columnWidth
        }
    }
    ColumnLayout {
        id: foot

        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        width: view.columnWidth
        spacing: 12

        ErrorBox {
            Layout.fillWidth: true
            visible: view.model.hasError
            text: view.model.error
        }
        PrimaryButton {
            objectName: Names.installButton
            Layout.fillWidth: true
            text: Strings.installService
            busy: view.model.installing
            enabled: !view.model.installing
            onClicked: view.model.installService()
        }
    }
}
