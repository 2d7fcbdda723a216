import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ostrivel

// One compact row of the settings: icon and text, no side inset, the whole width pressable by
// mouse, Space, Return or a screen reader, which hears the text once. Its
// own flat background with a light tint on press: the style's ripple layer is drawn as an opaque
// white block on some OpenGL drivers.
ItemDelegate {
    id: entry

    property string glyph
    property color tint: Theme.colors.mainText

    Layout.fillWidth: true
    leftPadding: 0
    rightPadding: 0
    topPadding: 10
    bottomPadding: 10
    font.pixelSize: 14
    focusPolicy: Qt.StrongFocus
    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()

    background: Rectangle {
        color: entry.down ? Theme.colors.accentTint : "transparent"

        FocusRing {
            anchors.margins: 0
            visible: entry.visualFocus
            ringRadius: 4
        }
    }
    contentItem: Row {
        spacing: 16

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            text: entry.glyph
            size: 20
            color: entry.tint
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: entry.text
            font: entry.font
            color: entry.tint
            Accessible.ignored: true
        }
    }
}
