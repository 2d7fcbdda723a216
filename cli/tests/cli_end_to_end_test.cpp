// ostrivelctl as shipped in the bundle, against the real daemon that its own `install` puts in place
// on the simulated macOS; beside it, the app's core in this process.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoroTask>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <vector>

#include "cli_runner.h"
#include "providers/profile_notifier.h"
#include "screens/settings_view_model.h"
#include "services/service_ipc.h"
#include "services/storage_service.h"
#include "services/vpn_service.h"
#include "sim_platform.h"

namespace {

using cli_test::CtlRun;
using nlohmann::ordered_json;

const QString kLink = QStringLiteral(
    "vless://0bd36cd8-55f2-4aef-a7f8-e18ced677c34@192.0.2.10:443?encryption=none&security=reality"
    "&pbk=i0I-EHeJ_QuCjknBVXsLcfVI_IMebwaTKNj2fn5UPus&sid=80211c7b961e4765&sni=www.example.com&fp=chrome"
    "&flow=xtls-rprx-vision&type=tcp#Ostrivel%20demo");

std::vector<std::string> keysOf(const ordered_json& object) {
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  return keys;
}

std::string describe(const CtlRun& run) {
  return "exit " + std::to_string(run.code) + "\nstdout: " + run.out.toStdString() + "\nstderr: " + run.err.toStdString();
}

class CliEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { bundle = new cli_test::Bundle(); }
  static void TearDownTestSuite() {
    delete bundle;
    bundle = nullptr;
  }

  CtlRun ctl(const QStringList& arguments, const QByteArray& input = {}) const {
    return machine.run(bundle->ctl(), arguments, input);
  }
  ordered_json ctlJson(QStringList arguments, int expectedCode = 0) const {
    arguments.prepend(QStringLiteral("--json"));
    const CtlRun run = ctl(arguments);
    EXPECT_EQ(run.code, expectedCode) << describe(run);
    try {
      return run.json();
    } catch (const std::exception&) {
      ADD_FAILURE() << "not JSON: " << describe(run);
      return {};
    }
  }
  void install() const {
    const CtlRun run = ctl({QStringLiteral("install")});
    ASSERT_EQ(run.code, 0) << describe(run);
  }
  // The pid of the daemon the simulated launchd runs.
  pid_t daemonPid() const {
    std::ifstream job(sim.stateDir() / "launchd" / "com.ostrivel.daemon.json");
    return nlohmann::json::parse(job).at("pid").get<pid_t>();
  }

  // Declared first, so the simulation's processes are ended last.
  sim::SimPlatform sim;
  cli_test::Machine machine;
  static cli_test::Bundle* bundle;
};

cli_test::Bundle* CliEndToEnd::bundle = nullptr;

TEST_F(CliEndToEnd, WithoutTheDaemonEveryDaemonCommandExitsThree) {
  const ordered_json status = ctlJson({"status"}, 3);
  EXPECT_EQ(keysOf(status), (std::vector<std::string>{"ok", "daemon", "installed", "state", "connected_seconds",
                                                       "profile", "last_error"}));
  EXPECT_EQ(status["ok"], false);
  EXPECT_EQ(status["daemon"], "not_installed");
  EXPECT_EQ(status["state"], nullptr);
  EXPECT_EQ(status["profile"], nullptr);
  EXPECT_TRUE(status["last_error"].get<std::string>().starts_with("the daemon cannot be reached on 127.0.0.1:23580"))
      << status.dump();

  // The profile is checked first: nothing is sent when there is nothing to connect with.
  const CtlRun noProfile = ctl({"connect"});
  EXPECT_EQ(noProfile.code, 1) << describe(noProfile);
  EXPECT_EQ(noProfile.err, "ostrivelctl: no profile: import a vless:// link first\n");

  ASSERT_EQ(ctl({"import", kLink}).code, 0);
  for (const char* command : {"connect", "disconnect", "watch"}) {
    SCOPED_TRACE(command);
    const CtlRun run = ctl({QString::fromUtf8(command)});
    EXPECT_EQ(run.code, 3) << describe(run);
    EXPECT_TRUE(run.err.startsWith("ostrivelctl: the daemon cannot be reached")) << describe(run);
  }
  const ordered_json connect = ctlJson({"connect"}, 3);
  EXPECT_EQ(keysOf(connect), (std::vector<std::string>{"ok", "error"}));

  const ordered_json doctor = ctlJson({"doctor"}, 1);
  std::vector<std::string> names;
  for (const auto& check : doctor["checks"]) names.push_back(check["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"plist", "helper_files", "daemon_answers", "daemon_socket_owner",
                                             "port_23580", "port_10808", "xray", "tun2socks"}));
  EXPECT_EQ(doctor["checks"][0]["ok"], false);
  EXPECT_EQ(doctor["checks"][2]["ok"], false);
}

TEST_F(CliEndToEnd, BadUsageExitsTwoWithTheReason) {
  const CtlRun unknown = ctl({"frobnicate"});
  EXPECT_EQ(unknown.code, 2);
  EXPECT_EQ(unknown.err, "ostrivelctl: unknown command: frobnicate\nTry 'ostrivelctl --help'.\n");
  EXPECT_TRUE(unknown.out.isEmpty());

  const CtlRun json = ctl({"--json", "status", "--fast"});
  EXPECT_EQ(json.code, 2);
  EXPECT_EQ(json.json(), (ordered_json{{"ok", false}, {"error", "unknown option: --fast"}}));

  EXPECT_EQ(ctl({}).code, 2);
  EXPECT_EQ(ctl({"import"}).code, 2);
  EXPECT_EQ(ctl({"disconnect", "--no-wait"}).code, 2);
}

TEST_F(CliEndToEnd, HelpAndVersion) {
  const CtlRun help = ctl({"--help"});
  EXPECT_EQ(help.code, 0);
  for (const char* command : {"status", "connect", "disconnect", "watch", "import", "profile", "forget", "install",
                              "uninstall", "doctor"}) {
    EXPECT_TRUE(help.out.contains(QStringLiteral("\n  ") + QString::fromUtf8(command))) << command;
  }
  const CtlRun connectHelp = ctl({"connect", "--help"});
  EXPECT_EQ(connectHelp.code, 0);
  EXPECT_TRUE(connectHelp.out.startsWith("usage: ostrivelctl [--json] connect [--no-wait]\n")) << describe(connectHelp);

  // The same version as the app's settings panel shows.
  const CtlRun version = ctl({"--version"});
  EXPECT_EQ(version.code, 0);
  const QRegularExpression number(QStringLiteral("Ostrivel v[0-9.]+"));
  const QString app = number.match(SettingsViewModel::versionText()).captured();
  ASSERT_FALSE(app.isEmpty());
  EXPECT_EQ(number.match(version.out).captured(), app) << version.out.toStdString();
}

TEST_F(CliEndToEnd, ImportShowAndForgetTheProfile) {
  const ordered_json imported = ctlJson({"import", kLink});
  EXPECT_EQ(imported["profile"]["server_address"], "192.0.2.10");

  // From standard input, with the blanks and line breaks a paste brings.
  const CtlRun piped = ctl({"import", "-"}, "  " + kLink.toUtf8() + "\n\n");
  EXPECT_EQ(piped.code, 0) << describe(piped);

  const ordered_json profile = ctlJson({"profile"});
  EXPECT_EQ(profile, (ordered_json{{"ok", true},
                                   {"profile",
                                    {{"name", "Ostrivel demo"},
                                     {"uuid", "0bd36cd8"},
                                     {"server_address", "192.0.2.10"},
                                     {"port", 443},
                                     {"public_key", "i0I-EHeJ_QuCjknBVXsLcfVI_IMebwaTKNj2fn5UPus"},
                                     {"short_id", "80211c7b961e4765"},
                                     {"sni", "www.example.com"},
                                     {"fingerprint", "chrome"},
                                     {"flow", "xtls-rprx-vision"},
                                     {"security", "reality"},
                                     {"type", "tcp"},
                                     {"valid", true}}}}));
  const CtlRun text = ctl({"profile"});
  EXPECT_FALSE(text.out.contains("55f2")) << "the user id is shown only as its first 8 characters";

  EXPECT_EQ(ctlJson({"forget"}), (ordered_json{{"ok", true}, {"forgotten", true}}));
  const CtlRun none = ctl({"profile"});
  EXPECT_EQ(none.code, 1);
  EXPECT_EQ(none.err, "ostrivelctl: no profile: import a vless:// link first\n");
  EXPECT_EQ(ctlJson({"forget"}), (ordered_json{{"ok", true}, {"forgotten", false}}));
}

TEST_F(CliEndToEnd, ABadLinkIsRefusedAndChangesNothing) {
  ASSERT_EQ(ctl({"import", kLink}).code, 0);
  const ordered_json before = ctlJson({"profile"});
  const std::pair<QByteArray, QString> cases[] = {
      {"https://example.com", "Invalid VLESS link: it does not begin with vless://"},
      {"vless://u@192.0.2.1:443?sni=a", "Invalid VLESS link: it lacks the server's public key (pbk)"},
      {"vless://u@192.0.2.1?pbk=k", "Invalid VLESS link"},
      {"", "Invalid VLESS link: it does not begin with vless://"},
  };
  for (const auto& [link, message] : cases) {
    SCOPED_TRACE(link.toStdString());
    const CtlRun run = ctl({"import", "-"}, link);
    EXPECT_EQ(run.code, 1) << describe(run);
    EXPECT_EQ(run.err, QStringLiteral("ostrivelctl: ") + message + QLatin1Char('\n'));
    EXPECT_EQ(ctlJson({"profile"}), before);
  }
}

TEST_F(CliEndToEnd, InstallConnectWatchDisconnectDoctorUninstall) {
  ASSERT_EQ(ctl({"import", kLink}).code, 0);
  const ordered_json installed = ctlJson({"install"});
  EXPECT_EQ(installed, (ordered_json{{"ok", true}, {"installed", true}, {"daemon", "running"}}));

  const ordered_json idle = ctlJson({"status"});
  EXPECT_EQ(idle, (ordered_json{{"ok", true},
                                {"daemon", "running"},
                                {"installed", true},
                                {"state", "disconnected"},
                                {"connected_seconds", nullptr},
                                {"profile", {{"server_address", "192.0.2.10"}, {"port", 443}, {"sni", "www.example.com"}}},
                                {"last_error", nullptr}}));

  QProcess watch;
  machine.start(watch, bundle->ctl(), {"watch", "--json"});
  QByteArray watched;
  const auto watchLines = [&] {
    watched += watch.readAllStandardOutput();
    QList<QByteArray> lines = watched.split('\n');
    lines.removeAll(QByteArray());
    std::vector<ordered_json> parsed;
    for (const QByteArray& line : lines) parsed.push_back(ordered_json::parse(line.toStdString()));
    return parsed;
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return watchLines().size() == 1; }, 10'000));

  EXPECT_EQ(ctlJson({"connect"}), (ordered_json{{"ok", true}, {"state", "connected"}}));
  EXPECT_FALSE(sim.running("tun2socks").empty());
  QTest::qWait(1100);
  const ordered_json up = ctlJson({"status"});
  EXPECT_EQ(up["state"], "connected");
  EXPECT_GE(up["connected_seconds"].get<int>(), 1) << up.dump();

  // While connected every check holds: xray, started by the daemon, holds the proxy port.
  const CtlRun doctor = ctl({"doctor"});
  EXPECT_EQ(doctor.code, 0) << describe(doctor);
  EXPECT_TRUE(doctor.out.contains(QRegularExpression("ok  +port_10808 +held by xray \\(pid"))) << describe(doctor);

  // A second connect is the daemon's refusal, and the tunnel stays up.
  const CtlRun again = ctl({"connect"});
  EXPECT_EQ(again.code, 1);
  EXPECT_EQ(again.err, "ostrivelctl: Exception: already connected\n");

  EXPECT_EQ(ctlJson({"disconnect"}), (ordered_json{{"ok", true}, {"state", "disconnected"}}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return watchLines().size() >= 5; }, 10'000));
  std::vector<std::string> states;
  for (const ordered_json& line : watchLines()) {
    EXPECT_EQ(keysOf(line), (std::vector<std::string>{"state", "reason"}));
    states.push_back(line["state"]);
  }
  EXPECT_EQ(states, (std::vector<std::string>{"disconnected", "connecting", "connected", "disconnecting", "disconnected"}));
  ::kill(static_cast<pid_t>(watch.processId()), SIGINT);
  ASSERT_TRUE(watch.waitForFinished(10'000));
  EXPECT_EQ(watch.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(watch.exitCode(), 0);

  // Without waiting: back as soon as the daemon has started.
  EXPECT_EQ(ctlJson({"connect", "--no-wait"}), (ordered_json{{"ok", true}, {"state", "connecting"}}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return ctlJson({"status"})["state"] == "connected"; }, 10'000));
  EXPECT_EQ(ctl({"disconnect"}).code, 0);

  EXPECT_EQ(ctlJson({"uninstall"}), (ordered_json{{"ok", true}, {"installed", false}}));
  EXPECT_EQ(ctlJson({"status"}, 3)["daemon"], "not_installed");
}

TEST_F(CliEndToEnd, TheAppCoreAndTheCliAtOnce) {
  install();
  // The app, running: its daemon client, VPN service and profile holder, on the same store.
  StorageService storage(machine.config() + QStringLiteral("/Ostrivel/Ostrivel.conf"));
  ServiceIpc ipc;
  VpnService vpn(&ipc);
  ProfileNotifier profile(storage);
  std::vector<VpnStatus> seen;
  QObject::connect(&vpn, &VpnService::stateStream,
                   [&](const VpnConnectionState::Ptr& state) { seen.push_back(state->status()); });
  ASSERT_TRUE(QCoro::waitFor(ipc.connect()));
  ASSERT_FALSE(profile.state());

  // An import from the CLI reaches the store; the running app's holder loaded it once, at its start,
  // and sees it at the next start.
  ASSERT_EQ(ctl({"import", kLink}).code, 0);
  EXPECT_FALSE(profile.state());
  StorageService nextStart(machine.config() + QStringLiteral("/Ostrivel/Ostrivel.conf"));
  const auto stored = QCoro::waitFor(nextStart.loadProfile());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->serverAddress(), "192.0.2.10");

  // A connect from the CLI shows in the app at once, through the daemon's events.
  ASSERT_EQ(ctl({"connect"}).code, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.empty() && seen.back() == VpnStatus::connected; }, 10'000));
  EXPECT_EQ(seen.front(), VpnStatus::connecting);

  // And the app's disconnect shows in the CLI.
  QCoro::waitFor(vpn.disconnect());
  EXPECT_EQ(ctlJson({"status"})["state"], "disconnected");
}

TEST_F(CliEndToEnd, FailuresDuringAConnect) {
  install();
  ASSERT_EQ(ctl({"import", kLink}).code, 0);

  // The daemon's bring-up fails: its text, as the app shows it.
  sim.failOn("ifconfig", "198.18.0.1");
  const CtlRun failed = ctl({"--json", "connect"});
  EXPECT_EQ(failed.code, 1) << describe(failed);
  EXPECT_TRUE(failed.err.startsWith("ostrivelctl: Exception: set tun ip: ")) << describe(failed);
  EXPECT_EQ(failed.json()["state"], "disconnected");
  sim.clearFailures();

  // The daemon goes away while the routes are being added.
  std::ofstream(sim.stateDir() / "route_delay") << "5";
  QProcess connect;
  machine.start(connect, bundle->ctl(), {"connect"});
  const auto addingRoutes = [&] {
    for (const auto& call : sim.calls("route")) {
      if (std::find(call.begin(), call.end(), "add") != call.end()) return true;
    }
    return false;
  };
  ASSERT_TRUE(QTest::qWaitFor(addingRoutes, 20'000));
  ::kill(daemonPid(), SIGKILL);
  ASSERT_TRUE(connect.waitForFinished(20'000));
  EXPECT_EQ(connect.exitCode(), 3);
  EXPECT_TRUE(connect.readAllStandardError().startsWith("ostrivelctl: the daemon went away during the connect"));
}

}  // namespace
