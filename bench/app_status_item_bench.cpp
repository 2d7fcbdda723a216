// What the menu bar item costs: the app's start to its first frame and its RSS after it, with the
// item (a widget application, the item and its menu made right after the window, as main does)
// against the app without it (a GUI application, no item). Each run is a fresh process (this
// program again with --child) and the two kinds alternate, so both see the same machine.
//   xvfb-run -a build/bin/app_status_item_bench xcb      (start a tray host such as trayer first)
//   build/bin/app_status_item_bench offscreen [--quick]
#include <time.h>

#include <QApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "providers/provider_container.h"
#include "providers/providers.h"
#include "providers/service_ready.h"
#include "screens/app_scope.h"
#include "screens/app_shell.h"
#include "screens/gate_services.h"
#include "services/service_installer.h"
#include "services/service_ipc.h"
#include "tray/status_item.h"

Q_IMPORT_QML_PLUGIN(OstrivelPlugin)

namespace {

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

// The real start-up path of main, the gate settling on its setup view (nothing answers on its port).
// Prints the first frame's time, the RSS after it, the time making the item took and whether a
// tray showed it.
int child(int argc, char** argv, bool withItem) {
  std::unique_ptr<QGuiApplication> app;
  if (withItem) {
    app = std::make_unique<QApplication>(argc, argv);
  } else {
    app = std::make_unique<QGuiApplication>(argc, argv);
  }
  QCoreApplication::setOrganizationName(QStringLiteral("OstrivelBench"));
  QCoreApplication::setApplicationName(QStringLiteral("OstrivelBench"));
  QTemporaryDir home;
  ServiceInstaller installer(
      {.launchDaemonsDir = home.path(), .helperToolsDir = home.path(), .tempDir = home.path(), .probePort = 1});
  ServiceIpc ipc(QHostAddress(QHostAddress::LocalHost), 1);
  ProviderContainer container;
  AppScope scope(container, std::make_unique<DaemonGateServices>(installer, ipc));
  AppShell shell(&plainFrame);
  if (!shell.start()) return 1;
  qint64 firstFrame = 0;
  QObject::connect(shell.window(), &QQuickWindow::frameSwapped, [&] {
    if (!firstFrame) firstFrame = monotonicNs();
  });
  std::unique_ptr<StatusItemViewModel> model;
  std::unique_ptr<StatusItem> item;
  qint64 itemNs = 0;
  if (withItem) {
    const qint64 before = monotonicNs();
    model = std::make_unique<StatusItemViewModel>(*scope.home(), container.read(serviceReadyProvider));
    item = std::make_unique<StatusItem>(*model, *shell.window(), StatusItem::Platform{});
    itemNs = monotonicNs() - before;
  }
  if (!QTest::qWaitFor([&] { return firstFrame != 0; }, 10000)) return 1;
  const long rss = rssKib();
  const bool inTray = withItem && QSystemTrayIcon::isSystemTrayAvailable();
  ipc.dispose();
  std::printf("%lld %ld %lld %d\n", static_cast<long long>(firstFrame), rss, static_cast<long long>(itemNs),
              inTray ? 1 : 0);
  return 0;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Figures {
  std::vector<double> firstFrameMs, rssMib, itemMs;
  bool inTray = false;
};

bool runOnce(const char* self, const char* platform, bool withItem, Figures& out) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLocal8Bit(platform));
  process.setProcessEnvironment(env);
  const qint64 started = monotonicNs();
  process.start(QString::fromLocal8Bit(self),
                {QStringLiteral("--child"), withItem ? QStringLiteral("item") : QStringLiteral("plain")});
  process.waitForFinished(60000);
  long long frame = 0, itemNs = 0;
  long rss = 0;
  int inTray = 0;
  if (process.exitCode() != 0 || std::sscanf(process.readAllStandardOutput().constData(), "%lld %ld %lld %d", &frame,
                                             &rss, &itemNs, &inTray) != 4) {
    std::fprintf(stderr, "a run failed: %s\n", process.readAllStandardError().constData());
    return false;
  }
  out.firstFrameMs.push_back((frame - started) / 1e6);
  out.rssMib.push_back(rss / 1024.0);
  out.itemMs.push_back(itemNs / 1e6);
  out.inTray = inTray != 0;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--child") return child(argc, argv, std::string(argv[2]) == "item");
  const bool quick = argc == 3 && std::string(argv[2]) == "--quick";
  if (argc != 2 && !quick) {
    std::fprintf(stderr, "usage: app_status_item_bench <offscreen|xcb> [--quick]\n");
    return 2;
  }
  const int runs = quick ? 3 : 9;
  Figures plain, item;
  for (int run = 0; run < runs; ++run) {
    if (!runOnce(argv[0], argv[1], false, plain) || !runOnce(argv[0], argv[1], true, item)) return 1;
  }
  std::printf("platform %s, %d runs of each, alternating (medians)\n", argv[1], runs);
  std::printf("                                without the item   with the item%s\n",
              item.inTray ? " (shown in a tray)" : " (no tray here)");
  std::printf("  process start to first frame: %8.0f ms        %8.0f ms   (+%.0f ms)\n", median(plain.firstFrameMs),
              median(item.firstFrameMs), median(item.firstFrameMs) - median(plain.firstFrameMs));
  std::printf("  RSS after the first frame:     %8.1f MiB       %8.1f MiB  (+%.1f MiB)\n", median(plain.rssMib),
              median(item.rssMib), median(item.rssMib) - median(plain.rssMib));
  std::printf("  making the item and its menu:                    %8.1f ms\n", median(item.itemMs));
  return 0;
}
