pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls

// Text whose digits all take the width of the widest digit of the font, as tabular figures do,
// whatever the font's own figures are. Screen readers read it as one text.
Row {
    id: root

    property string text
    property font font
    property color color

    readonly property real digitWidth: Math.max(...Array.from("0123456789", d => metrics.advanceWidth(d)))

    Accessible.role: Accessible.StaticText
    Accessible.name: text

    FontMetrics {
        id: metrics

        font: root.font
    }
    Repeater {
        model: root.text.split("")

        Label {
            required property string modelData

            width: modelData >= "0" && modelData <= "9" ? root.digitWidth : implicitWidth
            horizontalAlignment: Text.AlignHCenter
            text: modelData
            font: root.font
            color: root.color
            Accessible.ignored: true
        }
    }
}
