#include "services/vpn_service.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QProcess>
#include <QRegularExpression>
#include <coroutine>
#include <memory>

#include "services/daemon_message.h"
#include "services/failure.h"
#include "services/log_text.h"
#include "services/next_signal.h"
#include "services/service_ipc.h"
#include "services/xray_config.h"

using nlohmann::ordered_json;

namespace {

// The system resolver, awaited without blocking the event loop.
class HostLookup {
 public:
  explicit HostLookup(QString host) : m_host(std::move(host)) {}

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiter) {
    QHostInfo::lookupHost(m_host, m_context.get(), [this, waiter](const QHostInfo& info) {
      m_info = info;
      // Resumed from a posted call, so the context is not deleted inside its own callback.
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    });
  }
  QHostInfo await_resume() const { return m_info; }

 private:
  QString m_host;
  std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
  QHostInfo m_info;
};

QString failureText(const std::exception& e) {
  if (const auto* failure = dynamic_cast<const Failure*>(&e)) return failure->text();
  return QString::fromUtf8(e.what());
}

}  // namespace

VpnService::VpnService(ServiceIpc* ipc, QObject* parent) : QObject(parent), m_ipc(ipc) {
  // A coarse timer fires up to 5% early or late: a tick one second after the connect would see
  // 0.95 s and the screen would repeat or skip whole seconds. A precise one keeps its period.
  m_durationTimer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&m_durationTimer, &QTimer::timeout, this, [this] {
    if (!m_connectTime) return;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(WallClock::now() - *m_connectTime);
    // The wall clock may be set back while connected; the time shown never goes below zero.
    updateState(
        m_state->copyWith({.connectionDuration = std::max(elapsed, std::chrono::microseconds::zero())}));
  });
  QObject::connect(ipc, &ServiceIpc::events, this, &VpnService::onServiceEvent);
}

VpnService::~VpnService() { dispose(); }

QCoro::Task<> VpnService::connect(VlessProfile profile, bool protect) {
  QPointer<VpnService> self(this);
  updateState(m_state->copyWith({.status = VpnStatus::connecting}));

  std::optional<QString> failure;
  try {
    const QString serverIp = co_await resolveHost(profile.serverAddress());
    if (!self) co_return;
    const std::optional<QString> gateway = co_await getDefaultGateway();
    if (!self) co_return;
    if (!gateway) throw Failure::exception(QStringLiteral("Cannot determine gateway"));
    appLog(QStringLiteral("[VPN] server=") + profile.serverAddress() + QStringLiteral(" ip=") + serverIp +
        QStringLiteral(" gateway=") + *gateway);
    if (!m_ipc) throw Failure::badState(QStringLiteral("Not connected to daemon"));
    const ordered_json response = co_await m_ipc->vpnConnect(buildXrayConfig(profile), serverIp, *gateway, protect);
    if (!self) co_return;
    const auto success = response.find("success");
    if (success == response.end() || !success->is_boolean() || !success->get<bool>())
      throw Failure::exception(connectError(response));
  } catch (const std::exception& e) {
    failure = failureText(e);
  }
  if (!self) co_return;

  if (failure) {
    appLog(QStringLiteral("[VPN] Error: ") + *failure);
    stopDurationTimer();
    updateState(m_state->copyWith({.status = VpnStatus::disconnected, .errorMessage = *failure}));
    co_return;
  }
  m_connectTime = WallClock::now();
  startDurationTimer();
  updateState(m_state->copyWith({.status = VpnStatus::connected}));
  appLog(QStringLiteral("[VPN] Connected!"));
}

QCoro::Task<> VpnService::disconnect() {
  QPointer<VpnService> self(this);
  updateState(m_state->copyWith({.status = VpnStatus::disconnecting}));

  std::optional<QString> failure;
  try {
    if (!m_ipc) throw Failure::badState(QStringLiteral("Not connected to daemon"));
    co_await m_ipc->vpnDisconnect();
  } catch (const std::exception& e) {
    failure = failureText(e);
  }
  if (!self) co_return;
  if (failure) appLog(QStringLiteral("[VPN] Disconnect error: ") + *failure);
  stopDurationTimer();
  updateState(VpnConnectionState::initial());
}

void VpnService::dispose() {
  m_disposed = true;
  stopDurationTimer();
  if (m_ipc) m_ipc->disconnect(this);
}

QCoro::Task<QString> VpnService::resolveHost(QString host) {
  static const QRegularExpression dottedDigits(QStringLiteral("\\A[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+\\z"));
  if (dottedDigits.match(host).hasMatch()) co_return host;

  // Qt asks the resolver for both families at once; the first IPv4 address in its order is the
  // one an IPv4-only lookup would give.
  const QHostInfo info = co_await HostLookup(host);
  if (info.error() != QHostInfo::NoError) throw Failure::system(info.errorString());
  for (const QHostAddress& address : info.addresses()) {
    if (address.protocol() == QAbstractSocket::IPv4Protocol) co_return address.toString();
  }
  throw Failure::exception(QStringLiteral("Cannot resolve: ") + host);
}

QCoro::Task<std::optional<QString>> VpnService::getDefaultGateway() {
  QProcess route;
  // Found through PATH; exit status and error output tell nothing we use.
  route.start(QStringLiteral("route"),
              {QStringLiteral("-n"), QStringLiteral("get"), QStringLiteral("default")}, QIODevice::ReadOnly);
  // Waiting on the state rather than on QCoro's start awaitable, which sits out its whole time-out
  // when the program cannot be started.
  while (route.state() != QProcess::NotRunning) co_await NextSignal(&route, &QProcess::stateChanged);
  if (route.error() == QProcess::FailedToStart) throw Failure::system(route.errorString());

  const QString output = QString::fromUtf8(route.readAllStandardOutput());
  for (const QString& rawLine : output.split(u'\n')) {
    const QString line = rawLine.trimmed();
    if (line.startsWith(QStringLiteral("gateway:"))) co_return line.split(u':').last().trimmed();
  }
  co_return std::nullopt;
}

void VpnService::startDurationTimer() {
  if (m_disposed) return;
  m_durationTimer.start(std::chrono::seconds(1));
}

void VpnService::stopDurationTimer() {
  m_durationTimer.stop();
  m_connectTime.reset();
}

void VpnService::onServiceEvent(const ordered_json& event) {
  const auto type = event.find("type");
  if (type == event.end() || *type != "stateChanged") return;
  // A value of another type counts as absent: an event without a state is ignored, one without a
  // reason shows none.
  const std::optional<QString> vpnState = daemonText(event, "vpn_state");
  const std::optional<QString> reason = daemonText(event, "reason");

  if (vpnState == QStringLiteral("connected")) {
    if (!m_connectTime) {
      m_connectTime = WallClock::now();
      startDurationTimer();
    }
    updateState(m_state->copyWith({.status = VpnStatus::connected}));
  } else if (vpnState == QStringLiteral("disconnected")) {
    stopDurationTimer();
    updateState(VpnConnectionState::make(VpnStatus::disconnected, std::chrono::microseconds::zero(),
                                         reason && !reason->isEmpty() ? reason : std::nullopt));
  } else if (vpnState == QStringLiteral("connecting")) {
    updateState(m_state->copyWith({.status = VpnStatus::connecting}));
  } else if (vpnState == QStringLiteral("disconnecting")) {
    updateState(m_state->copyWith({.status = VpnStatus::disconnecting}));
  }
}

void VpnService::updateState(VpnConnectionState::Ptr state) {
  if (m_disposed) return;
  m_state = state;
  QMetaObject::invokeMethod(
      this, [this, state = std::move(state)] { emit stateStream(state); }, Qt::QueuedConnection);
}
