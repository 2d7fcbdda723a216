import QtQuick
import QtQuick.Layouts
import Ostrivel

// The stored profile's server, port, protocol and SNI in a card.
Card {
    id: box

    required property HomeViewModel model

    objectName: Names.serverBox
    implicitHeight: rows.implicitHeight + 32
    border.color: Qt.rgba(Theme.colors.outline.r, Theme.colors.outline.g, Theme.colors.outline.b, 0.2)

    ColumnLayout {
        id: rows

        anchors.fill: parent
        anchors.margins: 16
        spacing: 0

        InfoRow {
            label: Strings.server
            value: box.model.serverAddress
            valueObjectName: Names.serverValue
        }
        InfoRow {
            label: Strings.port
            value: box.model.portText
        }
        InfoRow {
            label: Strings.protocol
            value: "VLESS + XTLS-Reality"
        }
        InfoRow {
            label: Strings.sni
            value: box.model.sni
            last: true
        }
    }
}
