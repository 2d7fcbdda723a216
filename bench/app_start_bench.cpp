// The app's start: from process start to the first frame on screen (the service gate's spinner),
// and RSS after it; the time from the check settling on the setup view to the frame that shows it
// (the view is made then); then the CPU the idle setup view uses. Beside it, in the same run and
// taking turns with it, the same figures for an empty Qt Quick Controls window of the same size
// and style: the floor the toolkit sets. Each run is a fresh process (this program started again
// with --child or --empty) so nothing is warm but the system's file cache.
//   build/bin/app_start_bench offscreen [--quick]
//   xvfb-run -a build/bin/app_start_bench xcb
// With --quick it takes three turns instead of nine, so that a benchmark that no longer runs shows
// in the test run.
#include <time.h>

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "process_cpu.h"
#include "providers/provider_container.h"
#include "screens/app_scope.h"
#include "screens/app_shell.h"
#include "screens/gate_services.h"
#include "services/service_installer.h"
#include "services/service_ipc.h"

Q_IMPORT_QML_PLUGIN(OstrivelPlugin)

namespace {

constexpr int kRuns = 9, kQuickRuns = 3;

qint64 monotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

long rssKib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

void plainFrame(QWindow&) {}

// The real start-up path of main, with the gate's installer on a private folder and the daemon
// client on a port where nothing answers, so the gate settles on the setup view.
int child() {
  int argc = 1;
  char name[] = "app_start_bench";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("OstrivelBench"));
  QCoreApplication::setApplicationName(QStringLiteral("OstrivelBench"));
  QTemporaryDir home;
  ServiceInstaller installer(
      {.launchDaemonsDir = home.path(), .helperToolsDir = home.path(), .tempDir = home.path(), .probePort = 1});
  ServiceIpc ipc(QHostAddress(QHostAddress::LocalHost), 1);

  ProviderContainer container;
  AppScope scope(container, std::make_unique<DaemonGateServices>(installer, ipc));
  AppShell shell(&plainFrame);
  qint64 firstFrame = 0, setupAsked = 0, setupShown = 0;
  if (!shell.start()) return 1;
  // The setup view is made when the check settles on it: from then to the frame that shows it.
  ServiceGateModel& gate = *scope.serviceGate();
  QObject::connect(&gate, &ServiceGateModel::changed, [&] {
    if (!setupAsked && gate.view() == ServiceGateModel::View::Setup) setupAsked = monotonicNs();
  });
  QObject::connect(shell.window(), &QQuickWindow::frameSwapped, [&] {
    if (!firstFrame) firstFrame = monotonicNs();
    if (setupAsked && !setupShown) setupShown = monotonicNs();
  });
  if (!QTest::qWaitFor([&] { return firstFrame != 0; }, 10000)) return 1;
  const long rss = rssKib();

  // Idle: the setup view with nothing moving.
  if (!QTest::qWaitFor([&] { return setupShown != 0; }, 10000)) return 1;
  QTest::qWait(500);
  const double before = cpuMs();
  QTest::qWait(2000);
  const double idle = cpuMs() - before;
  ipc.dispose();
  std::printf("%lld %ld %.2f %.2f\n", static_cast<long long>(firstFrame), rss, idle, (setupShown - setupAsked) / 1e6);
  return 0;
}

// An empty Controls window, 420 x 680 in the app's style, shown the same way.
int emptyWindow() {
  int argc = 1;
  char name[] = "app_start_bench";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  QQuickStyle::setStyle(AppShell::controlsStyle());
  QQmlApplicationEngine engine;
  engine.loadData("import QtQuick\nimport QtQuick.Controls\n"
                  "ApplicationWindow { width: 420; height: 680; visible: true }\n");
  if (engine.rootObjects().isEmpty()) return 1;
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
  qint64 firstFrame = 0;
  QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
    if (!firstFrame) firstFrame = monotonicNs();
  });
  if (!QTest::qWaitFor([&] { return firstFrame != 0; }, 10000)) return 1;
  const long rss = rssKib();
  QTest::qWait(500);
  const double before = cpuMs();
  QTest::qWait(2000);
  std::printf("%lld %ld %.2f 0\n", static_cast<long long>(firstFrame), rss, cpuMs() - before);
  return 0;
}

struct Figures {
  std::vector<double> firstFrameMs, rssMib, idleCpuMs, setupMs;
};

// Starts this program with `mode` once and adds its figures; false when the run failed.
bool measure(const char* self, const char* platform, const char* mode, Figures& out) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLocal8Bit(platform));
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::SeparateChannels);
  const qint64 started = monotonicNs();
  process.start(QString::fromLocal8Bit(self), {QString::fromLatin1(mode)});
  process.waitForFinished(60000);
  long long frame = 0;
  long rss = 0;
  double idle = 0, setup = 0;
  if (process.exitCode() != 0 ||
      std::sscanf(process.readAllStandardOutput().constData(), "%lld %ld %lf %lf", &frame, &rss, &idle, &setup) != 4) {
    std::fprintf(stderr, "%s failed: %s\n", mode, process.readAllStandardError().constData());
    return false;
  }
  out.firstFrameMs.push_back((frame - started) / 1e6);
  out.rssMib.push_back(rss / 1024.0);
  out.idleCpuMs.push_back(idle);
  out.setupMs.push_back(setup);
  return true;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--child") return child();
  if (argc == 2 && std::string(argv[1]) == "--empty") return emptyWindow();
  const bool quick = argc == 3 && std::string(argv[2]) == "--quick";
  if (argc != 2 && !quick) {
    std::fprintf(stderr, "usage: app_start_bench <offscreen|xcb> [--quick]\n");
    return 2;
  }
  const int runs = quick ? kQuickRuns : kRuns;
  Figures app, empty;
  for (int run = 0; run < runs; ++run) {
    if (!measure(argv[0], argv[1], "--child", app) || !measure(argv[0], argv[1], "--empty", empty)) return 1;
  }
  std::printf("platform %s, %d runs each, taking turns (medians)      app   empty window   ratio\n", argv[1], runs);
  const auto row = [](const char* what, double a, double e, const char* unit) {
    std::printf("  %-44s %7.1f %s %7.1f %s   %.2fx\n", what, a, unit, e, unit, a / e);
  };
  row("process start to first frame", median(app.firstFrameMs), median(empty.firstFrameMs), "ms ");
  row("RSS after the first frame", median(app.rssMib), median(empty.rssMib), "MiB");
  row("CPU while idle for 2 s", median(app.idleCpuMs), median(empty.idleCpuMs), "ms ");
  std::printf("  %-44s %7.1f ms\n", "setup view: check settled to the frame", median(app.setupMs));
  std::printf("  targets: first frame within 1.5x the empty window; RSS <= 70 MiB offscreen\n");
  return 0;
}
