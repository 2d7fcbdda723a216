import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ostrivel

// Welcome and setup: what the app offers, and the one button that installs the helper.
Flickable {
    id: view

    required property ServiceGateModel model

    objectName: Names.setupView
    contentHeight: column.implicitHeight + 64
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: column

        x: (view.width - width) / 2
        y: 32
        width: Math.min(view.width - 48, 400)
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

            Label {
                id: description

                anchors.fill: parent
                anchors.margins: 16
                text: Strings.serviceSetupDesc
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.pixelSize: 13
                lineHeight: 1.5
                color: Theme.colors.secondaryText
            }
        }
        ErrorBox {
            Layout.fillWidth: true
            Layout.topMargin: 16
            visible: view.model.hasError
            text: view.model.error
        }
        PrimaryButton {
            objectName: Names.installButton
            Layout.fillWidth: true
            Layout.topMargin: 24
            text: Strings.installService
            busy: view.model.installing
            enabled: !view.model.installing
            onClicked: view.model.installService()
        }
    }
}
