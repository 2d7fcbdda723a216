#include "screens/app_scope.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJSEngine>
#include <QMimeData>

#include "providers/connection_notifier.h"
#include "providers/leak_protection_notifier.h"
#include "providers/locale_notifier.h"
#include "providers/profile_notifier.h"
#include "providers/providers.h"
#include "providers/service_ready.h"
#include "providers/theme_mode_notifier.h"
#include "screens/gate_services.h"
#include "screens/app_strings.h"
#include "screens/theme.h"
#include "services/service_installer.h"
#include "services/service_ipc.h"

namespace {

AppScope* g_current = nullptr;

template <class T>
T* keptByCpp(T* object) {
  QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
  return object;
}

}  // namespace

AppScope::AppScope(ProviderContainer& container, std::unique_ptr<GateServices> gateServices, QObject* parent)
    : QObject(parent), m_container(container), m_gateServices(std::move(gateServices)) {
  Q_ASSERT(!g_current);
  g_current = this;
}

AppScope::~AppScope() {
  g_current = nullptr;
}

AppScope& AppScope::current() {
  if (!g_current) qFatal("No AppScope: make one over the provider container before loading QML");
  return *g_current;
}

AppScope* AppScope::create(QQmlEngine*, QJSEngine*) { return keptByCpp(&current()); }

Theme* Theme::create(QQmlEngine*, QJSEngine*) { return AppScope::current().theme(); }

Strings* Strings::create(QQmlEngine*, QJSEngine*) { return AppScope::current().strings(); }

Theme* AppScope::theme() {
  if (!m_theme) m_theme = std::make_unique<Theme>(m_container.read(themeModeProvider));
  return keptByCpp(m_theme.get());
}

Strings* AppScope::strings() {
  if (!m_strings) m_strings = std::make_unique<Strings>(m_container.read(localeProvider));
  return keptByCpp(m_strings.get());
}

ServiceGateModel* AppScope::serviceGate() {
  if (!m_serviceGate) {
    if (!m_gateServices) {
      m_gateServices = std::make_unique<DaemonGateServices>(m_container.read(serviceInstallerProvider),
                                                            m_container.read(serviceIpcProvider));
    }
    m_serviceGate = std::make_unique<ServiceGateModel>(*m_gateServices, m_container.read(serviceReadyProvider));
  }
  return keptByCpp(m_serviceGate.get());
}

HomeViewModel* AppScope::home() {
  if (!m_home) {
    m_home = std::make_unique<HomeViewModel>(m_container.read(connectionProvider), m_container.read(profileProvider),
                                             m_container.read(localeProvider), m_container.read(themeModeProvider));
  }
  return keptByCpp(m_home.get());
}

ImportViewModel* AppScope::importDialog() {
  if (!m_importDialog) {
    const auto clipboardText = []() -> std::optional<QString> {
      const QMimeData* data = QGuiApplication::clipboard()->mimeData();
      if (!data || !data->hasText()) return std::nullopt;
      return data->text();
    };
    m_importDialog = std::make_unique<ImportViewModel>(m_container.read(profileProvider),
                                                       m_container.read(localeProvider), clipboardText);
  }
  return keptByCpp(m_importDialog.get());
}

SettingsViewModel* AppScope::settings() {
  if (!m_settings) {
    if (!m_uninstaller) {
      m_uninstaller = [&installer = m_container.read(serviceInstallerProvider)] { return installer.uninstall(); };
    }
    m_settings = std::make_unique<SettingsViewModel>(m_container.read(profileProvider),
                                                     m_container.read(connectionProvider),
                                                     m_container.read(leakProtectionProvider), m_uninstaller);
  }
  return keptByCpp(m_settings.get());
}
