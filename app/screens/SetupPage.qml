import Ostrivel

// The setup view on the app's gate, as the gate loads it by address when it first shows.
GateSetupView {
    model: App.serviceGate
}
