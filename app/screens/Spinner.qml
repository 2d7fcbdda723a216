import QtQuick
import Ostrivel

// A turning arc for work under way. It turns only while visible.
SpinnerArc {
    id: spinner

    implicitWidth: 36
    implicitHeight: 36
    color: Theme.colors.primary
    Accessible.role: Accessible.Animation
    Accessible.name: Strings.busy

    RotationAnimator on rotation {
        from: 0
        to: 360
        duration: 1000
        loops: Animation.Infinite
        running: spinner.visible
    }
}
