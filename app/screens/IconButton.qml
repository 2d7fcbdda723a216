import QtQuick
import QtQuick.Controls
import Ostrivel

// A button that shows only an icon. `name` is what screen readers announce, since there is no
// text to read; Space and Return press it.
ToolButton {
    id: button

    required property string name
    property string glyph
    property int size: 22
    property color color: Theme.colors.topBarForeground

    Accessible.name: name
    Accessible.onPressAction: if (enabled) clicked()
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()

    contentItem: Icon {
        text: button.glyph
        size: button.size
        color: button.color
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    FocusRing {
        anchors.margins: 0
        visible: button.visualFocus
        ringRadius: Math.min(button.width, button.height) / 2 - 3
    }
}
