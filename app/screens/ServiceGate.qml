import QtQuick
import Ostrivel

// The first page: a spinner while the start-up check runs, else the setup view; once the daemon
// is connected, the home screen in the same place for the rest of the run.
Item {
    id: gate

    required property ServiceGateModel model

    objectName: Names.serviceGate

    Loader {
        anchors.fill: parent
        sourceComponent: gate.model.view === ServiceGateModel.Home ? home
                       : gate.model.view === ServiceGateModel.Checking ? checking : setup
    }

    Component {
        id: checking

        Item {
            Spinner {
                objectName: Names.gateSpinner
                anchors.centerIn: parent
            }
        }
    }

    Component {
        id: setup

        GateSetupView {
            model: gate.model
        }
    }

    Component {
        id: home

        ReadyPlaceholder {}
    }
}
