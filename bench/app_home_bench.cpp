// The home screen's cost in each status, in the real app window: CPU, frames drawn, how often the
// arcs are painted and how often the screen's state changes (each change re-evaluates the
// screen's bindings); and how many frames pass from an import completing to the button drawn
// violet. Run under Xvfb, where the window is drawn with OpenGL as on a desktop:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/app_home_bench [--quick]
// With --quick each status is held for a second only, so that a benchmark that no longer runs
// shows in the test run.
// The VPN service's one-second tick of the connected time is stood in for by a timer that
// publishes the same state the service would; everything else is the app's own.

#include <QCoroSignal>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "process_cpu.h"
#include "providers/profile_notifier.h"
#include "providers/provider_container.h"
#include "providers/providers.h"
#include "providers/service_ready.h"
#include "screens/app_scope.h"
#include "screens/app_shell.h"
#include "screens/arc_painter.h"
#include "screens/gate_services.h"
#include "screens/item_finder.h"
#include "screens/object_names.h"
#include "services/vpn_service.h"

Q_IMPORT_QML_PLUGIN(OstrivelPlugin)

namespace {

using namespace std::chrono_literals;

constexpr auto kPhase = 5s, kQuickPhase = 1s;

const QString kLink = QStringLiteral(
    "vless://b831381d-6324-4d53-ad4f-8cda48b30811@192.0.2.10:443?pbk=pubkey&sid=6ba85179&sni=www.example.com#Bench");

void plainFrame(QWindow&) {}

// The gate is never asked: the daemon counts as found before the window opens.
class Never : public QObject {
  Q_OBJECT
 signals:
  void never();
};

class FoundServices final : public GateServices {
 public:
  QCoro::Task<bool> ensureReady() override { co_await qCoro(&m_never, &Never::never); co_return true; }
  QCoro::Task<bool> install() override { co_return true; }
  QCoro::Task<bool> start() override { co_return true; }
  QCoro::Task<bool> connect() override { co_return true; }

 private:
  Never m_never;
};

// Runs the event loop for `time` with nothing of its own to do (QTest::qWait wakes every 10 ms,
// which would show up as the app's idle CPU).
void idle(std::chrono::milliseconds time) {
  QEventLoop loop;
  QTimer::singleShot(time, &loop, &QEventLoop::quit);
  loop.exec();
}

struct Counts {
  int frames = 0;
  int stateChanges = 0;
};

class Bench {
 public:
  Bench(QQuickWindow& window, HomeViewModel& home, ArcPainter& arcs, std::chrono::seconds phase)
      : m_arcs(arcs), m_phase(phase) {
    QObject::connect(&window, &QQuickWindow::frameSwapped, [this] { ++m_counts.frames; });
    QObject::connect(&home, &HomeViewModel::changed, [this] { ++m_counts.stateChanges; });
  }

  // One status held for a while: CPU, frames, state changes and arc paintings per second. The
  // first half second (the status's first frames, the animation started after the first of them,
  // the arcs painted in the new colour) is counted apart from the held time.
  void measure(const char* what) {
    const int paintsBefore = m_arcs.paintCount();
    idle(500ms);
    const int paintsOnEntry = m_arcs.paintCount() - paintsBefore;
    const Counts before = m_counts;
    const int paintsHeld = m_arcs.paintCount();
    const double cpuBefore = cpuMs();
    idle(m_phase);
    const double seconds = std::chrono::duration<double>(m_phase).count();
    std::printf("  %-34s CPU %5.1f %%  frames/s %5.1f  state changes/s %4.2f  arc paints %d on entry, %d held\n",
                what, (cpuMs() - cpuBefore) / seconds / 10.0, (m_counts.frames - before.frames) / seconds,
                (m_counts.stateChanges - before.stateChanges) / seconds, paintsOnEntry,
                m_arcs.paintCount() - paintsHeld);
  }

 private:
  ArcPainter& m_arcs;
  std::chrono::seconds m_phase;
  Counts m_counts;
};

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const std::chrono::seconds phase = quick ? kQuickPhase : kPhase;
  QGuiApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("OstrivelBench"));
  QCoreApplication::setApplicationName(QStringLiteral("OstrivelHomeBench"));
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());

  ProviderContainer container;
  AppScope scope(container, std::make_unique<FoundServices>());
  container.read(serviceReadyProvider).setReady(true);
  AppShell shell(&plainFrame);
  if (!shell.start()) return 1;
  QQuickWindow& window = *shell.window();
  QQuickItem* arcsItem = nullptr;
  if (!QTest::qWaitFor([&] { return (arcsItem = items::find(window, ObjectNames::arcs())); }, 10000)) {
    std::fprintf(stderr, "the home screen never showed\n");
    return 1;
  }
  QQuickItem* button = items::find(window, ObjectNames::connectionButton());
  HomeViewModel& home = *scope.home();
  Bench bench(window, home, *qobject_cast<ArcPainter*>(arcsItem), phase);
  VpnService& service = container.read(vpnServiceProvider);
  const auto publish = [&](VpnStatus status, std::chrono::seconds duration = {}) {
    emit service.stateStream(VpnConnectionState::make(status, duration, std::nullopt));
  };
  std::printf("home screen, %s, each status held %lld s\n", qPrintable(QGuiApplication::platformName()),
              static_cast<long long>(phase.count()));

  bench.measure("disconnected, no profile (idle)");

  // Import: frames from importFromUri completing to the first frame whose scene holds the violet
  // button. A frame's content is taken from the items while the GUI thread waits in the sync, so
  // the colour the button has there is the colour that frame shows.
  const QColor violet(0x7C3AED);
  std::atomic<int> framesSinceImport{-1};
  std::atomic<int> violetFrame{-1};
  QObject::connect(
      &window, &QQuickWindow::beforeSynchronizing, button,
      [&] {
        if (framesSinceImport < 0 || violetFrame >= 0) return;
        if (button->property("tint").value<QColor>() == violet) violetFrame = framesSinceImport.load();
      },
      Qt::DirectConnection);
  QObject::connect(&window, &QQuickWindow::frameSwapped, [&] {
    if (framesSinceImport >= 0) ++framesSinceImport;
  });
  const bool imported = QCoro::waitFor([&]() -> QCoro::Task<bool> {
    const bool result = co_await container.read(profileProvider).importFromUri(kLink);
    framesSinceImport = 0;
    co_return result;
  }());
  if (!imported || !QTest::qWaitFor([&] { return violetFrame >= 0; }, 5000)) {
    std::fprintf(stderr, "the button never turned violet\n");
    return 1;
  }
  // Frame 0 is the first one begun after the import completed.
  std::printf("  import completed -> violet button  %d frame(s) later (target <= 1)\n", violetFrame.load() + 1);

  bench.measure("disconnected, profile (idle)");

  publish(VpnStatus::connecting);
  bench.measure("connecting (arcs turning)");

  // Connected: the service publishes the connected time once a second.
  std::chrono::seconds connected{0};
  publish(VpnStatus::connected, connected);
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { publish(VpnStatus::connected, ++connected); });
  tick.start(1s);
  bench.measure("connected (pulse ring, 1 tick/s)");
  tick.stop();

  publish(VpnStatus::disconnecting);
  bench.measure("disconnecting (arcs turning)");

  publish(VpnStatus::disconnected);
  bench.measure("disconnected again (idle)");
  return 0;
}

#include "app_home_bench.moc"
