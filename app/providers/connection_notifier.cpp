#include "providers/connection_notifier.h"

#include "providers/leak_protection_notifier.h"
#include "providers/profile_notifier.h"
#include "providers/providers.h"
#include "services/vpn_service.h"

ConnectionNotifier::ConnectionNotifier(VpnService& service, ProviderContainer& container, QObject* parent)
    : QObject(parent), m_service(service), m_container(container) {
  m_sub = QObject::connect(&m_service, &VpnService::stateStream, this,
                           [this](const VpnConnectionState::Ptr& state) { setState(state); });
}

QCoro::Task<> ConnectionNotifier::toggleConnection() {
  switch (m_state->status()) {
    case VpnStatus::connected:
    case VpnStatus::connecting:
      // A connect under way is not cancelled here; the daemon's teardown deals with it.
      co_await m_service.disconnect();
      co_return;
    case VpnStatus::disconnected:
    case VpnStatus::disconnecting: {
      const ProfileNotifier::State profile = m_container.read(profileProvider).state();
      if (!profile || !profile->isValid()) co_return;
      co_await m_service.connect(*profile, m_container.read(leakProtectionProvider).enabled());
      co_return;
    }
  }
}

qint64 ConnectionNotifier::connectedSeconds() const {
  return std::chrono::duration_cast<std::chrono::seconds>(m_state->connectionDuration()).count();
}

VpnConnectionState::Ptr ConnectionNotifier::clearError() {
  setState(m_state->copyWith({.errorMessage = std::nullopt}));
  return m_state;
}

void ConnectionNotifier::dispose() {
  QObject::disconnect(m_sub);
  m_disposed = true;
}

void ConnectionNotifier::setState(VpnConnectionState::Ptr state) {
  if (state == m_state) return;  // the very same state object
  m_state = std::move(state);
  if (!m_disposed) emit stateChanged();
}
