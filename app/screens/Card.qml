import QtQuick
import Ostrivel

// A flat card: the surface colour with a thin border and rounded corners.
Rectangle {
    radius: Theme.cardRadius
    color: Theme.colors.card
    border.width: Theme.borderWidth
    border.color: Theme.colors.cardBorder
}
