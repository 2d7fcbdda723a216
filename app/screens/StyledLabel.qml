import QtQuick
import QtQuick.Controls
import Ostrivel

// A label in one of the theme's text styles: size, weight, letter spacing, colour and line height
// (a style's line height is a multiple of its size, drawn in pixels).
Label {
    required property textStyle textStyle

    font.pixelSize: textStyle.size
    font.weight: textStyle.weight
    font.letterSpacing: textStyle.letterSpacing
    lineHeightMode: textStyle.lineHeightMode
    lineHeight: textStyle.lineHeightValue
    color: textStyle.color
}
