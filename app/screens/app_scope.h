#pragma once

#include <QObject>
#include <QQmlEngine>
#include <memory>

#include "screens/gate_services.h"
#include "screens/home_view_model.h"
#include "screens/import_view_model.h"
#include "screens/service_gate_model.h"
#include "screens/settings_view_model.h"

class ProviderContainer;
class Strings;
class Theme;

// How QML reaches the app's state. main makes the one ProviderContainer, then one AppScope over it,
// then the QML engine; they end in the reverse order, so the container outlives the scope and the
// scope outlives the engine. Each QML singleton of the module that carries state (App, Theme,
// Strings) hands QML an object this scope owns, made on first use from the container's providers,
// with C++ ownership so the engine never deletes it. Each screen's view-model is a property of
// App made on first use the same way; QML passes it to the screen's required `model` property.
class AppScope : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(App)
  QML_SINGLETON
  Q_PROPERTY(ServiceGateModel* serviceGate READ serviceGate CONSTANT)
  Q_PROPERTY(HomeViewModel* home READ home CONSTANT)
  Q_PROPERTY(ImportViewModel* importDialog READ importDialog CONSTANT)
  Q_PROPERTY(SettingsViewModel* settings READ settings CONSTANT)

 public:
  // `gateServices` replaces the container's installer and daemon client for the gate (tests and
  // screenshots point it at a simulated machine); null means the container's.
  explicit AppScope(ProviderContainer& container, std::unique_ptr<GateServices> gateServices = nullptr,
                    QObject* parent = nullptr);
  ~AppScope() override;

  // The one live scope; there must be one while QML runs.
  static AppScope& current();
  static AppScope* create(QQmlEngine*, QJSEngine*);

  ProviderContainer& container() { return m_container; }
  Theme* theme();
  Strings* strings();
  ServiceGateModel* serviceGate();
  HomeViewModel* home();
  ImportViewModel* importDialog();
  SettingsViewModel* settings();

  // Replaces the container's installer for the settings panel's uninstall (tests and screenshots
  // point it at a simulated machine). Call before QML first asks for the panel.
  void setUninstaller(SettingsViewModel::Uninstaller uninstall) { m_uninstaller = std::move(uninstall); }

 private:
  ProviderContainer& m_container;
  std::unique_ptr<GateServices> m_gateServices;
  std::unique_ptr<Theme> m_theme;
  std::unique_ptr<Strings> m_strings;
  std::unique_ptr<ServiceGateModel> m_serviceGate;
  SettingsViewModel::Uninstaller m_uninstaller;
  std::unique_ptr<HomeViewModel> m_home;
  std::unique_ptr<ImportViewModel> m_importDialog;
  std::unique_ptr<SettingsViewModel> m_settings;
};
