#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

// In a namespace of its own so that its names reach Qt's meta-object system (and QML) without
// making the core depend on QtQml.
namespace vpn {
Q_NAMESPACE
enum class VpnStatus { disconnected, connecting, connected, disconnecting };
Q_ENUM_NS(VpnStatus)
}  // namespace vpn
using vpn::VpnStatus;

// "VpnStatus.connected" and so on; for diagnostics only.
QString toString(VpnStatus status);

// What the app knows about the tunnel. Immutable: every change makes a new state, and holders
// tell states apart by identity (the pointer), never by comparing fields.
class VpnConnectionState {
 public:
  using Ptr = std::shared_ptr<const VpnConnectionState>;

  struct Changes {
    std::optional<VpnStatus> status;
    std::optional<std::chrono::microseconds> connectionDuration;
    // Not carried over: leaving it out clears the message.
    std::optional<QString> errorMessage;
  };

  // The one shared initial state: disconnected, zero duration, no message.
  static Ptr initial();
  static Ptr make(VpnStatus status, std::chrono::microseconds connectionDuration,
                  std::optional<QString> errorMessage);

  Ptr copyWith(const Changes& changes = {}) const;

  VpnStatus status() const { return m_status; }
  std::chrono::microseconds connectionDuration() const { return m_connectionDuration; }
  const std::optional<QString>& errorMessage() const { return m_errorMessage; }

 private:
  VpnConnectionState(VpnStatus status, std::chrono::microseconds connectionDuration,
                     std::optional<QString> errorMessage);

  VpnStatus m_status;
  std::chrono::microseconds m_connectionDuration;
  std::optional<QString> m_errorMessage;
};
