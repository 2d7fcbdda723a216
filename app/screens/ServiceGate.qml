import QtQuick
import Ostrivel

// The first page: a spinner while the start-up check runs, else the setup view; once the daemon
// is connected, the home screen in the same place for the rest of the run. Each view is made only
// while it shows.
Item {
    id: gate

    required property ServiceGateModel model

    objectName: Names.serviceGate

    Spinner {
        objectName: Names.gateSpinner
        anchors.centerIn: parent
        visible: gate.model.view === ServiceGateModel.Checking
    }
    // By address, not by type: a view's files are read only when it first shows, so the first
    // frame (the spinner) waits for neither view.
    Loader {
        anchors.fill: parent
        active: gate.model.view === ServiceGateModel.Setup
        source: "SetupPage.qml"
    }
    Loader {
        anchors.fill: parent
        active: gate.model.view === ServiceGateModel.Home
        source: "HomePage.qml"
    }
}
