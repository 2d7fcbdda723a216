import QtQuick
import Qt5Compat.GraphicalEffects
import Ostrivel

// The connection button's core: a 105 circle in a diagonal gradient of the status colour, with a
// soft shadow in that colour and the white power icon.
Item {
    id: core

    required property color tint

    width: 105
    height: 105

    RectangularGlow {
        anchors.fill: disc
        glowRadius: 12
        spread: 0.1
        cornerRadius: disc.radius + glowRadius
        color: Qt.rgba(core.tint.r, core.tint.g, core.tint.b, 0.25)
    }
    Rectangle {
        id: disc

        anchors.fill: parent
        radius: width / 2
        gradient: Gradient {
            orientation: Gradient.Vertical
            GradientStop { position: 0; color: core.tint }
            GradientStop { position: 1; color: Qt.rgba(core.tint.r, core.tint.g, core.tint.b, 0.8) }
        }
        rotation: -45
    }
    Icon {
        anchors.centerIn: parent
        text: Icons.powerSettingsNew
        size: 40
        color: "white"
    }
}
