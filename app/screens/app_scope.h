#pragma once

#include <QObject>
#include <QQmlEngine>
#include <memory>

#include "screens/gate_services.h"
#include "screens/service_gate_model.h"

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

 private:
  ProviderContainer& m_container;
  std::unique_ptr<GateServices> m_gateServices;
  std::unique_ptr<Theme> m_theme;
  std::unique_ptr<Strings> m_strings;
  std::unique_ptr<ServiceGateModel> m_serviceGate;
};
