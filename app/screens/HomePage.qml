import Ostrivel

// The home screen on the app's view-models, as the gate loads it by address when it first shows;
// the view-models, and the state behind them, are made then.
HomeScreen {
    model: App.home
    importModel: App.importDialog
    settingsModel: App.settings
}
