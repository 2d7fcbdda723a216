// The installer end to end on the simulated platform with the real daemon: the administrator
// prompt is the simulated osascript (which runs the command with /bin/sh), launchd is the
// simulated launchctl, and every path lives under a folder whose name is full of quoting traps.
#include "services/service_installer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QCoroSignal>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include "installer_test_support.h"
#include "foreign_listener.h"
#include "log_capture.h"
#include "platform/installer_paths.h"
#include "services/admin_command.h"
#include "services/service_ipc.h"
#include "services/xray_config.h"
#include "silent_endpoint.h"
#include "sim_platform.h"
#include "test_profile.h"
#include "test_printers.h"

namespace {

using namespace installer_test;
using namespace std::chrono_literals;
using Call = sim::SimPlatform::Call;

constexpr quint16 kDaemonPort = 23580;
constexpr auto kShortPause = 50ms;
constexpr QFileDevice::Permissions kNotExecutable =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
constexpr QFileDevice::Permissions kExecutable =
    kNotExecutable | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;

bool await(QCoro::Task<bool> task) { return QCoro::waitFor(std::move(task)); }

void writeFile(const QString& path, const QByteArray& content, QFileDevice::Permissions permissions) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
  file.write(content);
  file.close();
  file.setPermissions(permissions);
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::string str(const QString& s) { return s.toStdString(); }

// The daemon this build made, which listens on the control port when run with `run`.
QByteArray realDaemon() {
  return readFile(qEnvironmentVariable("OSTRIVEL_BIN_DIR") + QStringLiteral("/ostrivel-daemon"));
}

// A daemon that dies at once, so nothing ever answers.
const QByteArray kDeadDaemon = "#!/bin/sh\nexit 0\n";

// The programs the installer takes from the daemon's folder, the daemon first.
const QStringList kPrograms = {QStringLiteral("ostrivel-daemon"), QStringLiteral("xray"),
                               QStringLiteral("tun2socks")};

// What is at `path` itself (a link is not followed): "file 0755", "folder 0755", "link" or "nothing".
std::string kindOf(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return "nothing";
  if (S_ISLNK(st.st_mode)) return "link";
  const std::string kind = S_ISDIR(st.st_mode) ? "folder" : S_ISREG(st.st_mode) ? "file" : "other";
  return kind + " " + QString::number(st.st_mode & 07777, 8).rightJustified(4, '0').toStdString();
}

// ---------------------------------------------------------------------------------------------
// The property list

TEST(ServiceInstallerPlist, ExactText) {
  const QString daemon = QStringLiteral("/Apps/it's \"new\" \\ & <b>/Contents/MacOS/ostrivel-daemon");
  EXPECT_EQ(ServiceInstaller::buildPlist(daemon), QString::fromUtf8(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>Label</key>
  <string>com.ostrivel.daemon</string>
  <key>ProgramArguments</key>
  <array>
    <string>/Apps/it's "new" \ &amp; &lt;b&gt;/Contents/MacOS/ostrivel-daemon</string>
    <string>run</string>
  </array>
  <key>WorkingDirectory</key>
  <string>/Apps/it's "new" \ &amp; &lt;b&gt;/Contents/MacOS</string>
  <key>RunAtLoad</key>
  <true/>
  <key>KeepAlive</key>
  <true/>
  <key>StandardOutPath</key>
  <string>/var/log/ostrivel-daemon.log</string>
  <key>StandardErrorPath</key>
  <string>/var/log/ostrivel-daemon.err</string>
</dict>
</plist>)"));
}

// What a property list reader (Python's plistlib) makes of the text.
QJsonObject readBack(const QString& plist) {
  QProcess python;
  python.start(
      QStringLiteral("python3"),
      {QStringLiteral("-c"), QStringLiteral("import json, plistlib, sys; "
                                            "print(json.dumps(plistlib.loads(sys.stdin.buffer.read())))")});
  python.write(plist.toUtf8());
  python.closeWriteChannel();
  python.waitForFinished();
  return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

TEST(ServiceInstallerPlist, ReadersGetEveryPathBackUnchanged) {
  const QString folders[] = {
      kAwkwardName,
      QStringLiteral("a]]>b"),              // ends a CDATA section
      QStringLiteral("&amp; &#38; %1 %2"),  // looks escaped already; looks like a format
      QStringLiteral("tab\there"),
      QStringLiteral("line\nbreak"),
      QStringLiteral("carriage\rreturn"),  // readers turn a literal one into \n
      QStringLiteral("Остривель 接続 ✓"),
  };
  for (const QString& folder : folders) {
    SCOPED_TRACE(str(folder));
    const QString dir = QStringLiteral("/Apps/") + folder + QStringLiteral("/Contents/MacOS");
    const QString daemon = dir + QStringLiteral("/ostrivel-daemon");
    const QString logDir = QStringLiteral("/Root/") + folder + QStringLiteral("/var/log");
    const QJsonObject read = readBack(ServiceInstaller::buildPlist(daemon, logDir));
    EXPECT_EQ(read[QStringLiteral("Label")].toString(), QStringLiteral("com.ostrivel.daemon"));
    EXPECT_EQ(read[QStringLiteral("ProgramArguments")].toArray(),
              QJsonArray({daemon, QStringLiteral("run")}));
    EXPECT_EQ(read[QStringLiteral("WorkingDirectory")].toString(), dir);
    EXPECT_EQ(read[QStringLiteral("RunAtLoad")], QJsonValue(true));
    EXPECT_EQ(read[QStringLiteral("KeepAlive")], QJsonValue(true));
    EXPECT_EQ(read[QStringLiteral("StandardOutPath")].toString(), logDir + QStringLiteral("/ostrivel-daemon.log"));
    EXPECT_EQ(read[QStringLiteral("StandardErrorPath")].toString(), logDir + QStringLiteral("/ostrivel-daemon.err"));
  }
}

// ---------------------------------------------------------------------------------------------
// Fixture: a simulated platform, a temporary root and the installer's log.

class ServiceInstallerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    sim.stopAll();
    // The next test's daemon needs the port; stop-all has waited for the processes to die.
  }

  ServiceInstaller installer(quint16 probePort = kDaemonPort, std::chrono::milliseconds pause = kShortPause) {
    return ServiceInstaller(root.config(probePort, pause));
  }

  std::vector<Call> calls(const std::string& tool) const { return sim.calls(tool); }

  QStringList installerLines() const { return log.linesStartingWith(QStringLiteral("[Installer] ")); }

  // The daemon's pid as the simulated launchd recorded it.
  int daemonPid() const {
    const QByteArray job =
        readFile(QString::fromStdString(sim.stateDir() / "launchd/com.ostrivel.daemon.json"));
    return QJsonDocument::fromJson(job).object()[QStringLiteral("pid")].toInt();
  }

  // Installing from a bundle whose folder is the awkward one: a copy of the daemon and the two
  // outside programs, none of them executable (the installed copies must be).
  void placeDaemon(const QByteArray& program = realDaemon()) {
    ASSERT_FALSE(program.isEmpty());
    writeFile(root.daemonBesideApp(), program, kNotExecutable);
    for (const QString& tool : {QStringLiteral("xray"), QStringLiteral("tun2socks")}) {
      const QString simTool =
          QString::fromStdString((sim::SimPlatform::binDir() / tool.toStdString()).string());
      writeFile(besideApp(tool), recordingScript(QStringLiteral("exec ") + shellQuote(simTool) + " \"$@\""),
                kNotExecutable);
    }
  }

  // What launchd leaves in the log folder once it has run the daemon.
  void writeLaunchdOutput() const {
    QDir().mkpath(root.logDir());
    for (const char* suffix : {".log", ".err"})
      writeFile(root.logDir() + QStringLiteral("/ostrivel-daemon") + QLatin1String(suffix), "output\n", kNotExecutable);
  }
  void expectNoLaunchdOutput() const {
    EXPECT_FALSE(QFileInfo::exists(root.logDir() + QStringLiteral("/ostrivel-daemon.log")));
    EXPECT_FALSE(QFileInfo::exists(root.logDir() + QStringLiteral("/ostrivel-daemon.err")));
    EXPECT_TRUE(QFileInfo::exists(root.logDir())) << "the folder itself stays";
  }

  QString besideApp(const QString& name) const { return root.executableDir() + QLatin1Char('/') + name; }
  QString installed(const QString& name) const { return root.helperToolsDir() + QLatin1Char('/') + name; }

  // A program that notes the path it was started as, then does `rest`.
  QByteArray recordingScript(const QString& rest) const {
    return (QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$0\" >> ") + shellQuote(startedLog()) +
            QStringLiteral("\n") + rest + QStringLiteral("\n"))
        .toUtf8();
  }
  QString startedLog() const { return root.base() + QStringLiteral("/started"); }
  // The programs started so far, as the paths they were started as.
  QStringList started() const {
    return QString::fromUtf8(readFile(startedLog())).split('\n', Qt::SkipEmptyParts);
  }

  // The helper tools folder holds, owned by root and mode 0755, whole copies of what the bundle
  // held at install time, and nothing half-copied.
  void expectInstalledCopies(const QByteArray& daemon) const {
    EXPECT_EQ(kindOf(root.helperToolsDir()), "folder 0755");
    for (const QString& name : kPrograms) {
      SCOPED_TRACE(str(name));
      EXPECT_EQ(kindOf(installed(name)), "file 0755");
      EXPECT_EQ(readFile(installed(name)), name == kPrograms[0] ? daemon : readFile(besideApp(name)));
    }
    const QStringList hidden =
        QDir(root.helperToolsDir())
            .entryList({QStringLiteral(".*")}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_TRUE(hidden.isEmpty()) << str(hidden.join(", "));
  }

  // SIGKILL to the daemon the simulated launchd started for this test; waits until it is gone.
  void killDaemon() {
    const int pid = daemonPid();
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGKILL);
    QDeadlineTimer gone(5s);
    while (await(installer().isRunning()) && !gone.hasExpired()) QThread::msleep(20);
    ASSERT_FALSE(await(installer().isRunning()));
  }

  // Guards the end-to-end tests against a daemon of someone else on the control port.
  void expectControlPortFree() {
    ASSERT_FALSE(await(installer().isRunning()))
        << "something already answers on 127.0.0.1:23580 (see ss -ltnp)";
  }

  sim::SimPlatform sim;
  InstallRoot root;
  LogCapture log;
};

// ---------------------------------------------------------------------------------------------
// Finding the daemon

// The executable's folder ten levels below the root, so all ten searched folders are ours.
class DaemonSearchTest : public ServiceInstallerTest {
 protected:
  DaemonSearchTest() {
    sim.setFlag("osascript_cancel");  // a found daemon goes no further than the prompt
    QDir().mkpath(exeDir());
  }

  QString level(int n) const {  // level 0 is the root's own folder
    QString dir = root.base();
    for (int i = 1; i <= n; ++i) dir += QStringLiteral("/l%1").arg(i);
    return dir;
  }
  QString exeDir() const { return level(10); }
  QString binOf(const QString& dir) const { return dir + QStringLiteral("/bin/ostrivel-daemon"); }

  // The thirteen places, in the order they are searched.
  QStringList candidates() const {
    QStringList out{exeDir() + QStringLiteral("/ostrivel-daemon"), binOf(exeDir()),
                    level(9) + QStringLiteral("/Resources/bin/ostrivel-daemon")};
    for (int n = 10; n >= 1; --n) out << binOf(level(n));
    return out;
  }

  ServiceInstaller searchingInstaller() {
    ServiceInstallerConfig config = root.config(refusedPort(), kShortPause);
    config.executableDir = exeDir();
    return ServiceInstaller(config);
  }
};

TEST_F(DaemonSearchTest, FirstExistingCandidateWins) {
  struct Row {
    std::vector<int> present;  // candidate numbers, 1-based
    int expected;
  };
  const Row rows[] = {
      {{1, 2, 3, 5, 13}, 1}, {{2, 3, 13}, 2}, {{3, 5}, 3}, {{6, 5}, 5}, {{13, 12}, 12}, {{13}, 13},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.present));
    QDir(level(1)).removeRecursively();
    QDir().mkpath(exeDir());
    for (int n : row.present) writeFile(candidates()[n - 1], kDeadDaemon, kExecutable);

    log.clear();
    EXPECT_FALSE(await(searchingInstaller().install()));
    const QString expected = candidates()[row.expected - 1];
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("[Installer] Found daemon at: ")),
              QStringList{QStringLiteral("[Installer] Found daemon at: ") + expected});
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[Installer] Installing daemon from: ") + expected));
  }
}

TEST_F(DaemonSearchTest, NotFoundListsAllThirteenAndInstallsNothing) {
  // One level further up than the search reaches.
  writeFile(binOf(level(0)), kDeadDaemon, kExecutable);
  sim.setFlag("osascript_cancel", false);

  EXPECT_FALSE(await(searchingInstaller().install()));

  const QStringList expected = candidates();
  ASSERT_EQ(expected.size(), 13);
  EXPECT_EQ(expected[1], expected[3]);
  EXPECT_EQ(installerLines(), (QStringList{
                                  QStringLiteral("[Installer] Daemon not found. Searched: [") +
                                      expected.join(QStringLiteral(", ")) + QStringLiteral("]"),
                                  QStringLiteral("[Installer] Daemon binary not found: ") + expected[0],
                              }));
  EXPECT_TRUE(sim.calls().empty()) << "no prompt without a daemon";
  EXPECT_FALSE(QFileInfo::exists(root.tempPlist()));
}

TEST_F(ServiceInstallerTest, ExecutableDirDefaultsToTheRunningProgramsResolvedFolder) {
  EXPECT_EQ(ServiceInstallerConfig::runningExecutableDir(),
            QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath());
}

// ---------------------------------------------------------------------------------------------
// Probing and ensureReady

TEST_F(ServiceInstallerTest, ProbeConnectsAndClosesWithoutSendingAnything) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));

  EXPECT_TRUE(await(installer(server.serverPort()).isRunning()));

  ASSERT_TRUE(server.hasPendingConnections() ||
              QCoro::waitFor(qCoro(&server, &QTcpServer::newConnection, 2s)).has_value());
  QTcpSocket* peer = server.nextPendingConnection();
  ASSERT_NE(peer, nullptr);
  if (peer->state() == QAbstractSocket::ConnectedState) {
    QCoro::waitFor(qCoro(peer, &QTcpSocket::disconnected, 2s));
  }
  EXPECT_EQ(peer->state(), QAbstractSocket::UnconnectedState);
  EXPECT_TRUE(peer->readAll().isEmpty());
}

// A listener that is not the daemon owner's counts as no daemon, and the installer can tell why.
TEST_F(ServiceInstallerTest, ProbeOfAListenerOfAnotherOwnerFindsNoDaemon) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  const QString refusal =
      QStringLiteral("The service on 127.0.0.1:%1 is not the Ostrivel daemon").arg(server.serverPort());
  ServiceInstallerConfig config = root.config(server.serverPort(), kShortPause);
  config.daemonOwner = [] { return std::optional<uid_t>(geteuid() + 1); };
  ServiceInstaller stranger(config);
  EXPECT_FALSE(await(stranger.isRunning()));
  EXPECT_EQ(stranger.refusal(), refusal);
  EXPECT_FALSE(await(stranger.ensureReady()));
  EXPECT_EQ(stranger.refusal(), refusal);
  EXPECT_TRUE(sim.calls().empty()) << "not installed: no prompt";

  config.daemonOwner = [] { return std::optional<uid_t>(); };
  EXPECT_FALSE(await(ServiceInstaller(config).isRunning())) << "an owner that cannot be told trusts nobody";

  ServiceInstaller own(root.config(server.serverPort(), kShortPause));
  EXPECT_TRUE(await(own.isRunning()));
  EXPECT_EQ(own.refusal(), QString());
  ServiceInstaller refused(root.config(refusedPort(), kShortPause));
  EXPECT_FALSE(await(refused.isRunning()));
  EXPECT_EQ(refused.refusal(), QString()) << "nothing there is no stranger";

  if (geteuid() != 0) return;  // a listener as another user needs root
  ForeignListener nobody;
  ASSERT_TRUE(nobody.listening());
  ServiceInstaller probe(root.config(nobody.port(), kShortPause));
  EXPECT_FALSE(await(probe.isRunning()));
  EXPECT_EQ(nobody.nextConnectionBytes(), 0);
}

TEST_F(ServiceInstallerTest, ProbeAnswersFalseAtOnceWhenRefused) {
  QDeadlineTimer within(1s);
  EXPECT_FALSE(await(installer(refusedPort()).isRunning()));
  EXPECT_FALSE(within.hasExpired()) << "a refusal must not wait out the time-out";
}

TEST_F(ServiceInstallerTest, ProbeGivesUpAfterTwoSecondsWhenNothingAnswers) {
  const SilentEndpoint silent;
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(await(installer(silent.port()).isRunning()));
  EXPECT_GE(clock.elapsed(), 1'900);  // Qt's coarse timers may fire up to 5 % early
  EXPECT_LT(clock.elapsed(), 5'000);
}

TEST_F(ServiceInstallerTest, EnsureReadyWithADaemonAnsweringAsksNothing) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  ASSERT_FALSE(QFileInfo::exists(root.installedPlist()));

  EXPECT_TRUE(await(installer(server.serverPort()).ensureReady()));
  EXPECT_TRUE(sim.calls().empty());
}

TEST_F(ServiceInstallerTest, EnsureReadyWithoutInstallationOffersIt) {
  EXPECT_FALSE(await(installer(refusedPort()).ensureReady()));
  EXPECT_TRUE(sim.calls().empty()) << "no prompt";
}

TEST_F(ServiceInstallerTest, EnsureReadyKickStartsAnInstalledSilentDaemonOnce) {
  root.markInstalled();

  EXPECT_FALSE(await(installer(refusedPort()).ensureReady()));

  EXPECT_EQ(calls("osascript"),
            (std::vector<Call>{{"osascript", "-e",
                                "do shell script \"launchctl kickstart -k system/com.ostrivel.daemon\" "
                                "with administrator privileges\n"}}));
  EXPECT_EQ(calls("launchctl"),
            (std::vector<Call>{{"launchctl", "kickstart", "-k", "system/com.ostrivel.daemon"}}));
}

// ---------------------------------------------------------------------------------------------
// Install, start, uninstall end to end

TEST_F(ServiceInstallerTest, InstallsAndRunsTheDaemonFromAnAwkwardFolder) {
  expectControlPortFree();
  placeDaemon();
  const QString daemon = root.daemonBesideApp();

  EXPECT_TRUE(await(installer().install()));

  EXPECT_EQ(installerLines(), (QStringList{
                                  QStringLiteral("[Installer] Found daemon at: ") + daemon,
                                  QStringLiteral("[Installer] Installing daemon from: ") + daemon,
                                  QStringLiteral("[Installer] Install exit: 0"),
                              }));
  EXPECT_EQ(QString::fromUtf8(readFile(root.installedPlist())),
            ServiceInstaller::buildPlist(root.installedDaemon(), root.logDir()));
  EXPECT_FALSE(QFileInfo::exists(root.tempPlist()));
  EXPECT_EQ(calls("osascript").size(), 1u);
  // The property list, the folder and every program are given to root before they are in place.
  const std::string helper = str(root.helperToolsDir());
  EXPECT_EQ(calls("chown"), (std::vector<Call>{{"chown", "root:wheel", str(root.installedPlist())},
                                               {"chown", "root:wheel", helper},
                                               {"chown", "root:wheel", helper + "/.ostrivel-daemon.partial"},
                                               {"chown", "root:wheel", helper + "/.xray.partial"},
                                               {"chown", "root:wheel", helper + "/.tun2socks.partial"}}));
  EXPECT_EQ(calls("launchctl"), (std::vector<Call>{{"launchctl", "load", "-w", str(root.installedPlist())}}));
  expectInstalledCopies(realDaemon());
  EXPECT_FALSE(QFileInfo(daemon).isExecutable()) << "root changes nothing in the bundle";
  const QString process = QStringLiteral("/proc/%1/").arg(daemonPid());
  EXPECT_EQ(QFileInfo(process + QStringLiteral("exe")).symLinkTarget(), root.installedDaemon());
  EXPECT_EQ(QFileInfo(process + QStringLiteral("cwd")).symLinkTarget(), root.helperToolsDir());
  EXPECT_TRUE(QFileInfo::exists(installed(QStringLiteral("ostrivel-daemon.log"))))
      << "the daemon keeps its files in its own folder";
  EXPECT_TRUE(await(installer().isRunning()));
  EXPECT_TRUE(await(installer().ensureReady()));
  EXPECT_EQ(calls("osascript").size(), 1u) << "a running daemon needs no second prompt";
}

TEST_F(ServiceInstallerTest, EnsureReadyRestartsAnInstalledDaemonThatDied) {
  expectControlPortFree();
  placeDaemon();
  ASSERT_TRUE(await(installer().install()));
  const int pid = daemonPid();
  killDaemon();

  EXPECT_TRUE(await(installer().ensureReady()));
  EXPECT_EQ(calls("osascript").size(), 2u);
  EXPECT_EQ(calls("launchctl").back(), (Call{"launchctl", "kickstart", "-k", "system/com.ostrivel.daemon"}));
  EXPECT_NE(daemonPid(), pid);
}

// What a user can do without the password: rewrite every program in the bundle. launchd starting
// the daemon again (after a crash, at boot) and the daemon starting its outside programs still run
// only the installed copies.
TEST_F(ServiceInstallerTest, ABundleRewrittenAfterInstallChangesNothingThatRuns) {
  expectControlPortFree();
  placeDaemon();
  ASSERT_TRUE(await(installer().install()));
  for (const QString& name : kPrograms) writeFile(besideApp(name), recordingScript("exit 1"), kExecutable);
  killDaemon();

  ASSERT_TRUE(await(installer().ensureReady()));
  EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(daemonPid())).symLinkTarget(),
            root.installedDaemon());
  EXPECT_EQ(readFile(root.installedDaemon()), realDaemon());

  ServiceIpc ipc;
  ASSERT_TRUE(QCoro::waitFor(ipc.connect()));
  const VlessProfile profile = testProfile();
  const auto response = QCoro::waitFor(
      ipc.vpnConnect(buildXrayConfig(profile), QStringLiteral("192.0.2.10"), QStringLiteral("192.168.1.1")));
  EXPECT_EQ(response.value("success", false), true) << response.dump();
  EXPECT_EQ(started(),
            (QStringList{installed(QStringLiteral("xray")), installed(QStringLiteral("tun2socks"))}));
  QCoro::waitFor(ipc.vpnDisconnect());
}

// Whatever is at the helper tools folder's name before an install goes; nothing is written through
// a link found there.
TEST_F(ServiceInstallerTest, WhatWasAtTheHelperFolderIsReplacedNotFollowed) {
  placeDaemon(kDeadDaemon);
  const QString helper = root.helperToolsDir();
  const QString victimDir = root.base() + QStringLiteral("/victim");
  const QString victim = victimDir + QStringLiteral("/file");
  const auto linkEach = [&](const QString& prefix, const QString& suffix) {
    QDir().mkpath(helper);
    for (const QString& name : kPrograms)
      QFile::link(victim, helper + QLatin1Char('/') + prefix + name + suffix);
  };
  struct Row {
    const char* planted;
    std::function<void()> plant;
  };
  const Row rows[] = {
      {"the folder is a link to another folder",
       [&] {
         QDir().mkpath(QFileInfo(helper).absolutePath());
         QFile::link(victimDir, helper);
       }},
      {"the programs' names are links", [&] { linkEach({}, {}); }},
      {"the names copies are made under are links", [&] { linkEach(".", ".partial"); }},
      {"an older install with a file of its own",
       [&] {
         root.markInstalled();
         writeFile(helper + QStringLiteral("/stale"), "old", kNotExecutable);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.planted);
    if (QFileInfo(helper).isSymLink()) QFile::remove(helper);
    QDir(helper).removeRecursively();
    writeFile(victim, "untouched", kNotExecutable);
    row.plant();

    EXPECT_TRUE(await(installer(refusedPort()).install()));

    EXPECT_EQ(readFile(victim), QByteArray("untouched"));
    EXPECT_EQ(kindOf(victim), "file 0644");
    EXPECT_EQ(QDir(victimDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("file")});
    expectInstalledCopies(kDeadDaemon);
    EXPECT_EQ(QDir(helper).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("ostrivel-daemon"), QStringLiteral("tun2socks"),
                           QStringLiteral("xray")}));
  }
}

TEST_F(ServiceInstallerTest, InstalledDaemonThatNeverAnswersStillCountsAsInstalled) {
  placeDaemon(kDeadDaemon);
  const quint16 silent = refusedPort();

  EXPECT_TRUE(await(installer(silent).install()));
  EXPECT_TRUE(QFileInfo::exists(root.installedPlist()));
  EXPECT_FALSE(await(installer(silent).start()));
  EXPECT_EQ(calls("osascript").size(), 2u) << "the install and one kick-start";
}

TEST_F(ServiceInstallerTest, CancelledPromptFailsAndCleansUp) {
  placeDaemon();
  sim.setFlag("osascript_cancel");

  EXPECT_FALSE(await(installer().install()));

  const QStringList lines = installerLines();
  ASSERT_GE(lines.size(), 2);
  EXPECT_EQ(lines.mid(lines.size() - 2),
            (QStringList{
                QStringLiteral("[Installer] Install exit: 1"),
                QStringLiteral("[Installer] Install error: 0:0: execution error: User canceled. (-128)")}));
  EXPECT_FALSE(QFileInfo::exists(root.tempPlist()));
  EXPECT_FALSE(QFileInfo::exists(root.installedPlist()));
  EXPECT_TRUE(calls("launchctl").empty());
}

TEST_F(ServiceInstallerTest, AFailedStepEndsTheCommand) {
  placeDaemon();
  struct Row {
    const char* step;
    std::string failingChown;      // arguments of the chown that fails
    std::vector<QString> inPlace;  // installed programs in place afterwards
  };
  const Row rows[] = {
      {"the property list's owner", str(root.installedPlist()), {}},
      {"the folder's owner", str(root.helperToolsDir()), {}},
      {"the last program's owner",
       ".tun2socks.partial",
       {QStringLiteral("ostrivel-daemon"), QStringLiteral("xray")}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.step);
    sim.clearFailures();
    sim.failOn("chown", row.failingChown);
    log.clear();

    EXPECT_FALSE(await(installer().install()));

    const QStringList errors = log.linesStartingWith(QStringLiteral("[Installer] Install error: "));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("chown: simulated failure"))) << str(errors[0]);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[Installer] Install exit: 1")));
    EXPECT_TRUE(calls("launchctl").empty()) << "nothing after the failed step runs";
    for (const QString& name : kPrograms) {
      const bool expected = std::find(row.inPlace.begin(), row.inPlace.end(), name) != row.inPlace.end();
      EXPECT_EQ(QFileInfo::exists(installed(name)), expected) << str(name);
    }
    EXPECT_FALSE(QFileInfo::exists(root.tempPlist()));
  }
}

TEST_F(ServiceInstallerTest, MissingOutsideProgramsFailBeforeThePrompt) {
  const std::vector<QString> rows[] = {{QStringLiteral("xray")},
                                       {QStringLiteral("tun2socks")},
                                       {QStringLiteral("xray"), QStringLiteral("tun2socks")}};
  for (const auto& absent : rows) {
    SCOPED_TRACE(str(QStringList(absent.begin(), absent.end()).join(", ")));
    placeDaemon();
    QStringList paths;
    for (const QString& name : absent) {
      QFile::remove(besideApp(name));
      paths << besideApp(name);
    }
    log.clear();

    EXPECT_FALSE(await(installer().install()));

    EXPECT_EQ(installerLines(),
              (QStringList{
                  QStringLiteral("[Installer] Found daemon at: ") + root.daemonBesideApp(),
                  QStringLiteral("[Installer] Installing daemon from: ") + root.daemonBesideApp(),
                  QStringLiteral("[Installer] Install error: missing beside the daemon: ") + paths.join(", "),
              }));
    EXPECT_TRUE(sim.calls().empty()) << "no prompt";
    EXPECT_FALSE(QFileInfo::exists(root.tempPlist()));
    EXPECT_FALSE(QFileInfo::exists(root.installedPlist()));
    EXPECT_FALSE(QFileInfo::exists(root.helperToolsDir()));
  }
}

TEST_F(ServiceInstallerTest, MissingOsascriptIsAFailureNotSuccess) {
  placeDaemon();
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", root.tempDir().toUtf8());

  const bool installed = await(installer().install());
  qputenv("PATH", path);

  EXPECT_FALSE(installed);
  EXPECT_TRUE(log.lines().contains(QStringLiteral("[Installer] Install exit: -1")));
  EXPECT_EQ(log.linesStartingWith(QStringLiteral("[Installer] Install error: ")).size(), 1);
  EXPECT_FALSE(QFileInfo::exists(root.tempPlist()));
}

TEST_F(ServiceInstallerTest, APathNoPropertyListCanHoldIsRefusedBeforeThePrompt) {
  placeDaemon(kDeadDaemon);
  ServiceInstallerConfig config = root.config(refusedPort(), kShortPause);
  config.helperToolsDir = root.base() + QStringLiteral("/bell\x07here");

  EXPECT_FALSE(await(ServiceInstaller(config).install()));
  EXPECT_EQ(log.linesStartingWith(QStringLiteral("[Installer] Install error: ")).size(), 1);
  EXPECT_TRUE(sim.calls().empty());
  EXPECT_FALSE(QFileInfo::exists(root.tempPlist()));
}

TEST_F(ServiceInstallerTest, ALinkPlantedAtTheTemporaryPathIsNotWrittenThrough) {
  placeDaemon();
  sim.setFlag("osascript_cancel");
  const QString victim = root.base() + QStringLiteral("/victim");
  writeFile(victim, "untouched", kNotExecutable);
  ASSERT_TRUE(QFile::link(victim, root.tempPlist()));

  EXPECT_FALSE(await(installer().install()));
  EXPECT_EQ(readFile(victim), QByteArray("untouched"));
  EXPECT_FALSE(QFileInfo(root.tempPlist()).exists() || QFileInfo(root.tempPlist()).isSymLink());
}

TEST_F(ServiceInstallerTest, UninstallStopsTheDaemonAndRemovesTheList) {
  expectControlPortFree();
  placeDaemon();
  ASSERT_TRUE(await(installer().install()));

  writeLaunchdOutput();

  EXPECT_TRUE(await(installer().uninstall()));

  EXPECT_TRUE(installerLines().endsWith(QStringLiteral("[Installer] Uninstall exit: 0")));
  EXPECT_FALSE(QFileInfo::exists(root.installedPlist()));
  EXPECT_FALSE(QFileInfo::exists(root.helperToolsDir()));
  expectNoLaunchdOutput();
  EXPECT_EQ(calls("launchctl").back(), (Call{"launchctl", "bootout", "system/com.ostrivel.daemon"}));
  EXPECT_FALSE(await(installer().isRunning()));
  EXPECT_TRUE(QFileInfo::exists(root.daemonBesideApp())) << "the bundle stays";
}

TEST_F(ServiceInstallerTest, UninstallSucceedsWhenTheJobWasNotLoaded) {
  root.markInstalled();
  writeLaunchdOutput();

  EXPECT_TRUE(await(installer().uninstall()));
  EXPECT_TRUE(installerLines().endsWith(QStringLiteral("[Installer] Uninstall exit: 0")));
  EXPECT_FALSE(QFileInfo::exists(root.installedPlist()));
  EXPECT_FALSE(QFileInfo::exists(root.helperToolsDir()));
  expectNoLaunchdOutput();
}

TEST_F(ServiceInstallerTest, UninstallWithACancelledPromptKeepsEverything) {
  root.markInstalled();
  sim.setFlag("osascript_cancel");

  writeLaunchdOutput();

  EXPECT_FALSE(await(installer().uninstall()));
  EXPECT_TRUE(installerLines().endsWith(QStringLiteral("[Installer] Uninstall exit: 1")));
  EXPECT_TRUE(QFileInfo::exists(root.installedPlist()));
  EXPECT_TRUE(QFileInfo::exists(root.installedDaemon()));
  EXPECT_TRUE(QFileInfo::exists(root.logDir() + QStringLiteral("/ostrivel-daemon.err")));
}

// Under a simulated system root (as scripts/run has it): launchd writes the daemon's output into
// the root's var/log, the app trusts the daemon as the user the simulated launchd runs it as, and
// uninstall removes the output again.
TEST_F(ServiceInstallerTest, UnderASystemRootTheOutputGoesToItsVarLog) {
  expectControlPortFree();
  const QString systemRoot = root.base() + QStringLiteral("/system");
  for (const char* dir : {"Library/LaunchDaemons", "Library/PrivilegedHelperTools", "tmp"})
    QDir().mkpath(systemRoot + QLatin1Char('/') + QLatin1String(dir));
  // Seen by the installer's settings and by the simulated launchd it runs.
  struct SystemRootVariable {
    explicit SystemRootVariable(const QString& dir) { qputenv("OSTRIVEL_SYSTEM_ROOT", dir.toUtf8()); }
    ~SystemRootVariable() { qunsetenv("OSTRIVEL_SYSTEM_ROOT"); }
  } variable(systemRoot);
  ServiceInstallerConfig config = platformInstallerConfig();
  placeDaemon();
  config.executableDir = root.executableDir();
  config.probePause = kShortPause;
  ServiceInstaller system(config);
  const QString logs = systemRoot + QStringLiteral("/var/log/ostrivel-daemon");

  ASSERT_TRUE(await(system.install()));
  const QJsonObject plist = readBack(QString::fromUtf8(
      readFile(systemRoot + QStringLiteral("/Library/LaunchDaemons/com.ostrivel.daemon.plist"))));
  EXPECT_EQ(plist[QStringLiteral("StandardOutPath")].toString(), logs + QStringLiteral(".log"));
  EXPECT_EQ(plist[QStringLiteral("StandardErrorPath")].toString(), logs + QStringLiteral(".err"));
  EXPECT_TRUE(QFileInfo::exists(logs + QStringLiteral(".log")));
  EXPECT_TRUE(QFileInfo::exists(logs + QStringLiteral(".err")));

  ServiceIpc ipc;  // the platform's owner: the uid the simulated launchd recorded
  EXPECT_TRUE(QCoro::waitFor(ipc.connect()));
  ipc.dispose();

  EXPECT_TRUE(await(system.uninstall()));
  EXPECT_FALSE(QFileInfo::exists(logs + QStringLiteral(".log")));
  EXPECT_FALSE(QFileInfo::exists(logs + QStringLiteral(".err")));
}

}  // namespace
