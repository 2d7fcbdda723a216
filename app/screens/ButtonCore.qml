import QtQuick
import QtQuick.Shapes
import Ostrivel

// The connection button's core: a 105 circle in a diagonal gradient of the status colour, with a
// soft shadow in that colour and the white power icon. The shadow (blur 20 beyond a spread of 2)
// is a radial fade from a quarter of the colour at the spread edge to nothing 20 further out.
Item {
    id: core

    required property color tint
    readonly property real spreadRadius: width / 2 + 2
    readonly property real blur: 20

    width: 105
    height: 105

    Shape {
        anchors.centerIn: parent
        width: 2 * (core.spreadRadius + core.blur)
        height: width

        ShapePath {
            strokeWidth: -1
            fillGradient: RadialGradient {
                centerX: core.spreadRadius + core.blur
                centerY: centerX
                centerRadius: core.spreadRadius + core.blur
                focalX: centerX
                focalY: centerY
                focalRadius: core.spreadRadius - core.blur / 2
                GradientStop { position: 0; color: Qt.rgba(core.tint.r, core.tint.g, core.tint.b, 0.25) }
                GradientStop { position: 0.4; color: Qt.rgba(core.tint.r, core.tint.g, core.tint.b, 0.14) }
                GradientStop { position: 0.7; color: Qt.rgba(core.tint.r, core.tint.g, core.tint.b, 0.04) }
                GradientStop { position: 1; color: Qt.rgba(core.tint.r, core.tint.g, core.tint.b, 0) }
            }
            PathAngleArc {
                centerX: core.spreadRadius + core.blur
                centerY: centerX
                radiusX: core.spreadRadius + core.blur
                radiusY: radiusX
                startAngle: 0
                sweepAngle: 360
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        gradient: Gradient {
            orientation: Gradient.Vertical
            GradientStop { position: 0; color: core.tint }
            GradientStop { position: 1; color: Qt.rgba(core.tint.r, core.tint.g, core.tint.b, 0.8) }
        }
        // Turned so the vertical gradient runs from the top-left to the bottom-right.
        rotation: -45
    }
    Icon {
        anchors.centerIn: parent
        text: Icons.powerSettingsNew
        size: 40
        color: Theme.colors.onPrimary
    }
}
