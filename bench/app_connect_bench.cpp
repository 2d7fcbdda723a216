// The app's side of a connect against the real daemon: the time from the connection button's
// press (ConnectionNotifier::toggleConnection) to the connected state, and the client's memory.
//
// The daemon runs from a temporary directory with instant stand-ins for xray, tun2socks, ifconfig,
// route, pkill, pgrep and networksetup (bench_standin, never the machine's own); the connect asks
// for leak protection, as the app does unless it is turned off; xray's listens on 10808 itself, as
// the daemon checks. The daemon pauses a fixed second in every bring-up, which is in these figures.
// With --quick it takes two rounds, so that a benchmark that no longer runs shows in the test run.
//
//   build/bin/app_connect_bench [--quick]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "providers/connection_notifier.h"
#include "providers/profile_notifier.h"
#include "providers/providers.h"
#include "services/service_ipc.h"

namespace {

// The daemon this run started, once it has: a failed run stops it (and so its stand-ins) rather than
// leaving it on the fixed ports.
QProcess* g_daemon = nullptr;

[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "app_connect_bench: %s\n", what);
  if (g_daemon) {
    g_daemon->terminate();
    if (!g_daemon->waitForFinished(10000)) g_daemon->kill();
  }
  std::exit(1);
}

long statusKiB(const char* field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').first().toLong();
  }
  return -1;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && qstrcmp(argv[1], "--quick") == 0;
  QTemporaryDir root;
  if (!root.isValid()) die("no temporary directory");
  // The app's preferences stay in the temporary directory too.
  qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toUtf8());
  // The daemon is started here rather than by the simulated launchd: record its job as that launchd
  // would, so the client trusts the daemon's owner.
  const QString sim = root.filePath(QStringLiteral("sim"));
  QDir().mkpath(sim + QStringLiteral("/launchd"));
  QFile job(sim + QStringLiteral("/launchd/com.ostrivel.daemon.json"));
  if (!job.open(QIODevice::WriteOnly) || job.write(QByteArray("{\"uid\":") + QByteArray::number(getuid()) + "}") < 0) {
    die("cannot record the daemon's job");
  }
  job.close();
  qputenv("OSTRIVEL_SIM_STATE", sim.toUtf8());
  QCoreApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("ostrivel-bench"));
  const long rssStart = statusKiB("VmRSS:");

  const QString bin = root.filePath(QStringLiteral("bin")), tools = root.filePath(QStringLiteral("tools"));
  QDir().mkpath(bin);
  QDir().mkpath(tools);
  const QString daemonExe = QCoreApplication::applicationDirPath() + QStringLiteral("/ostrivel-daemon");
  if (!QFile::link(daemonExe, bin + QStringLiteral("/ostrivel-daemon"))) die("cannot link the daemon");
  // The stand-ins (bench/standin.cpp), the tools first on PATH.
  const QString standin = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_standin");
  for (const char* program : {"xray", "tun2socks"}) {
    if (!QFile::link(standin, bin + QLatin1Char('/') + QLatin1String(program))) die("cannot link a stand-in");
  }
  for (const char* tool : {"ifconfig", "route", "pkill", "pgrep", "networksetup"}) {
    if (!QFile::link(standin, tools + QLatin1Char('/') + QLatin1String(tool))) die("cannot link a stand-in");
  }
  qputenv("PATH", (tools + QLatin1Char(':') + qEnvironmentVariable("PATH")).toUtf8());

  // Nothing may answer on 10808 before the daemon starts xray, or the daemon refuses the connect.
  QTcpSocket probe;
  probe.connectToHost(QHostAddress::LocalHost, 10808);
  if (probe.waitForConnected(1000)) die("port 10808 is busy");
  QProcess daemon;
  g_daemon = &daemon;
  daemon.setProgram(bin + QStringLiteral("/ostrivel-daemon"));
  daemon.setArguments({QStringLiteral("run")});
  daemon.setStandardOutputFile(QProcess::nullDevice());
  daemon.start();
  const bool listening = QTest::qWaitFor(
      [&] {
        QFile log(bin + QStringLiteral("/ostrivel-daemon.log"));
        return log.open(QIODevice::ReadOnly) && log.readAll().contains("Listening on");
      },
      10000);
  if (!listening) die("the daemon did not start (port 23580 busy?)");

  std::vector<double> toEvent, toResponse;
  {
    ProviderContainer container;
    if (!QCoro::waitFor(container.read(serviceIpcProvider).connect())) die("no daemon connection");
    const QString link = QStringLiteral("vless://u@192.0.2.10:443?pbk=key&sni=www.example.com");
    if (!QCoro::waitFor(container.read(profileProvider).importFromUri(link))) die("import failed");
    ConnectionNotifier& connection = container.read(connectionProvider);

    const int rounds = quick ? 2 : 10;
    for (int i = 0; i < rounds; ++i) {
      QElapsedTimer timer;
      int connectedStates = 0;
      double firstConnected = 0;
      auto sub = QObject::connect(&connection, &ConnectionNotifier::stateChanged, [&] {
        if (connection.state()->status() != VpnStatus::connected || ++connectedStates > 1) return;
        firstConnected = timer.nsecsElapsed() / 1e6;
      });
      timer.start();
      QCoro::waitFor(connection.toggleConnection());
      const double answered = timer.nsecsElapsed() / 1e6;
      // The state after the response reaches the holder one turn of the loop later.
      if (!QTest::qWaitFor([&] { return connectedStates >= 2; }, 5000)) die("no connected state");
      toEvent.push_back(firstConnected);
      toResponse.push_back(answered);
      QObject::disconnect(sub);
      QCoro::waitFor(connection.toggleConnection());
      if (!QTest::qWaitFor([&] { return connection.state()->status() == VpnStatus::disconnected; }, 5000)) {
        die("no disconnected state");
      }
    }
    std::printf("toggleConnection -> connected (%d rounds, median):\n", rounds);
    std::printf("  first connected state (daemon event): %8.1f ms\n", median(toEvent));
    std::printf("  connect answered (final state):       %8.1f ms\n", median(toResponse));
    std::printf("  beyond the daemon's fixed 1 s pause:  %8.1f ms\n", median(toResponse) - 1000.0);
    std::printf("client RSS: %ld KiB at start, %ld KiB after %d connects (peak %ld KiB)\n", rssStart,
                statusKiB("VmRSS:"), rounds, statusKiB("VmHWM:"));
  }
  g_daemon = nullptr;
  daemon.terminate();
  if (!daemon.waitForFinished(10000) || daemon.exitStatus() != QProcess::NormalExit ||
      daemon.exitCode() != 0) {
    die("the daemon did not exit cleanly");
  }
  return 0;
}
