import QtQuick
import Ostrivel

// One glyph of the icon font; set `text` to one of Icons' glyphs. Decoration only: the control
// that holds it carries the name.
Text {
    property int size: 24

    font.family: Icons.family
    font.pixelSize: size
    Accessible.ignored: true
}
