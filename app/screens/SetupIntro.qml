import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ostrivel

// The setup view's scrolling part: the bolt, the welcome, what the app offers and what the setup
// will do.
ColumnLayout {
    spacing: 0

    Icon {
        Layout.alignment: Qt.AlignHCenter
        text: Icons.bolt
        size: 44
        color: Theme.colors.accent
    }
    Label {
        Layout.fillWidth: true
        Layout.topMargin: 16
        text: Strings.welcomeTitle
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        font.pixelSize: 22
        font.weight: Font.Bold
        color: Theme.colors.mainText
    }
    Label {
        Layout.fillWidth: true
        Layout.topMargin: 6
        text: Strings.welcomeSubtitle
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        font.pixelSize: 13
        font.weight: Font.Medium
        color: Theme.colors.accentLight
    }
    ColumnLayout {
        Layout.fillWidth: true
        Layout.topMargin: 28
        spacing: 14

        FeatureRow {
            icon: Icons.speed
            title: Strings.feature1
            description: Strings.feature1Desc
        }
        FeatureRow {
            icon: Icons.lockOpen
            title: Strings.feature2
            description: Strings.feature2Desc
        }
        FeatureRow {
            icon: Icons.touchApp
            title: Strings.feature3
            description: Strings.feature3Desc
        }
    }
    Card {
        Layout.fillWidth: true
        Layout.topMargin: 24
        implicitHeight: description.implicitHeight + 32

        StyledLabel {
            id: description

            objectName: Names.setupDescription
            anchors.fill: parent
            anchors.margins: 16
            text: Strings.serviceSetupDesc
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textStyle: Theme.text.setupDescription
        }
    }
}
