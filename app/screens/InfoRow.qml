import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ostrivel

// One row of the server box: the grey label on the left, the value on the right, cut with an
// ellipsis when it does not fit; 6 below every row but the last.
RowLayout {
    property string label
    property string value
    property string valueObjectName
    property bool last: false

    Layout.fillWidth: true
    Layout.bottomMargin: last ? 0 : 6
    spacing: 12

    Label {
        text: parent.label
        font.pixelSize: 12
        color: Theme.colors.mutedText
    }
    Label {
        objectName: parent.valueObjectName
        Layout.fillWidth: true
        text: parent.value
        horizontalAlignment: Text.AlignRight
        elide: Text.ElideRight
        font.pixelSize: 12
        font.weight: Font.Medium
        color: Theme.colors.mainText
    }
}
