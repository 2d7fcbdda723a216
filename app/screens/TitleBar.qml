pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Ostrivel

// The 40-high bar at the top: room for the window's own buttons, the theme switch and the three
// language buttons. A drag that starts on the bar moves the window.
Rectangle {
    id: bar

    required property HomeViewModel model

    implicitHeight: 40
    color: Theme.colors.pageBackground

    DragHandler {
        target: null
        onActiveChanged: if (active) bar.Window.window.startSystemMove()
    }
    Row {
        anchors.left: parent.left
        anchors.leftMargin: 78
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        IconButton {
            objectName: Names.themeSwitch
            anchors.verticalCenter: parent.verticalCenter
            name: bar.model.themeSwitchName
            glyph: bar.model.themeSwitchShowsSun ? Icons.lightMode : Icons.darkMode
            size: 16
            color: Theme.colors.mutedText
            implicitWidth: 32
            implicitHeight: 32
            padding: 0
            ToolTip.visible: hovered
            ToolTip.text: bar.model.themeSwitchTooltip
            onClicked: bar.model.toggleTheme()
        }
        Repeater {
            // Label, code, objectName, and the language's own name for screen readers.
            model: [["JP", "ja", Names.langJa, "日本語"], ["EN", "en", Names.langEn, "English"],
                ["ZH", "zh", Names.langZh, "中文"]]

            LangButton {
                required property var modelData

                anchors.verticalCenter: parent.verticalCenter
                objectName: modelData[2]
                text: modelData[0]
                languageName: modelData[3]
                selected: bar.model.languageCode === modelData[1]
                onClicked: bar.model.setLocale(modelData[1])
            }
        }
    }
}
