import QtQuick
import QtQuick.Shapes
import Ostrivel

// A turning arc for work under way. It turns only while visible.
Item {
    id: spinner

    property color color: Theme.colors.primary
    property real lineWidth: 4

    implicitWidth: 36
    implicitHeight: 36
    Accessible.role: Accessible.Animation
    Accessible.name: Strings.busy

    Shape {
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4

        ShapePath {
            strokeColor: spinner.color
            strokeWidth: spinner.lineWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap

            PathAngleArc {
                centerX: spinner.width / 2
                centerY: spinner.height / 2
                radiusX: (spinner.width - spinner.lineWidth) / 2
                radiusY: (spinner.height - spinner.lineWidth) / 2
                startAngle: -90
                sweepAngle: 270
            }
        }

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: spinner.visible
        }
    }
}
