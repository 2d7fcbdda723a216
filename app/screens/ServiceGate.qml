import QtQuick
import Ostrivel

// The first page: a spinner while the start-up check runs, else the setup view; once the daemon
// is connected, the home screen in the same place for the rest of the run. The home screen is
// made only then, so the state behind it is made on first use.
Item {
    id: gate

    required property ServiceGateModel model

    objectName: Names.serviceGate

    Spinner {
        objectName: Names.gateSpinner
        anchors.centerIn: parent
        visible: gate.model.view === ServiceGateModel.Checking
    }
    GateSetupView {
        anchors.fill: parent
        visible: gate.model.view === ServiceGateModel.Setup
        model: gate.model
    }
    Loader {
        anchors.fill: parent
        active: gate.model.view === ServiceGateModel.Home
        sourceComponent: HomeScreen {
            model: App.home
            importModel: App.importDialog
            settingsModel: App.settings
        }
    }
}
