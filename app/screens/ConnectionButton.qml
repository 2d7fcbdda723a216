import QtQuick
import Ostrivel

// The round connection button, 160 square, its layers bottom first: the pulse ring (connected),
// the turning arcs (connecting, disconnecting), the ring and the core with the power icon. Only
// the first two change on an animation tick, each through its own controller. It is pressed by
// mouse, Space, Return or a screen reader, which hears what a press would do.
Item {
    id: button

    required property HomeViewModel model
    readonly property color tint: model.statusColor

    objectName: Names.connectionButton
    implicitWidth: 160
    implicitHeight: 160
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: model.buttonName
    Accessible.description: model.hintText
    Accessible.focusable: true
    Accessible.onPressAction: model.toggleConnection()
    Keys.onSpacePressed: model.toggleConnection()
    Keys.onReturnPressed: model.toggleConnection()
    Keys.onEnterPressed: model.toggleConnection()

    Rectangle {
        objectName: Names.pulseRing
        anchors.centerIn: parent
        visible: button.model.showPulse
        width: 140 + 16 * button.model.pulse.value
        height: width
        radius: width / 2
        color: "transparent"
        border.width: 2
        border.color: Qt.rgba(button.tint.r, button.tint.g, button.tint.b, 0.15)
    }
    ArcPainter {
        objectName: Names.arcs
        anchors.centerIn: parent
        // The arcs' 150 plus one line width, so the round ends are not cut.
        width: 153
        height: 153
        visible: button.model.showArcs
        color: button.tint
        rotation: 360 * button.model.rotation.value
    }
    Rectangle {
        anchors.centerIn: parent
        width: 130
        height: 130
        radius: 65
        color: "transparent"
        border.width: 3
        border.color: Qt.rgba(button.tint.r, button.tint.g, button.tint.b, 0.2)
    }
    ButtonCore {
        anchors.centerIn: parent
        tint: button.tint
    }
    Rectangle {
        anchors.centerIn: parent
        width: 114
        height: 114
        radius: 57
        visible: button.activeFocus
        color: "transparent"
        border.width: 2
        border.color: Theme.colors.focusRing
    }
    MouseArea {
        anchors.centerIn: parent
        width: 160
        height: 160
        enabled: button.model.pressable
        cursorShape: button.model.pressable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: button.model.toggleConnection()
    }
}
