// The service gate's behaviour through its view-model: every transition of the gate, driven by
// scripted services (exact answers, raised failures, call order), and the main cases again with
// the real installer and daemon client on the simulated platform.
#include "screens/service_gate_model.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <deque>
#include <stdexcept>

#include "fake_daemon.h"
#include "foreign_listener.h"
#include "installer_test_support.h"
#include "log_capture.h"
#include "providers/service_ready.h"
#include "screens/gate_services.h"
#include "services/failure.h"
#include "services/next_signal.h"
#include "services/service_installer.h"
#include "services/service_ipc.h"
#include "sim_platform.h"

namespace {

using namespace std::chrono_literals;
using View = ServiceGateModel::View;

constexpr auto kPause = 30ms;

// One scripted answer: true, false, or a raised failure.
enum class Answer { yes, no, raise };

// Answers each call with the next answer scripted for it and records the calls in order.
class ScriptedServices final : public GateServices {
 public:
  std::map<std::string, std::deque<Answer>> script;
  std::vector<std::string> calls;

  QCoro::Task<bool> ensureReady() override { return answer("ensureReady"); }
  QCoro::Task<bool> install() override { return answer("install"); }
  QCoro::Task<bool> start() override { return answer("start"); }
  QCoro::Task<bool> connect() override { return answer("connect"); }

 private:
  QCoro::Task<bool> answer(std::string call) {
    calls.push_back(call);
    // Answer on a later turn of the event loop, as the real services do.
    QTimer turn;
    turn.setSingleShot(true);
    turn.start(0);
    co_await NextSignal(&turn, &QTimer::timeout);
    auto& answers = script[call];
    if (answers.empty()) throw std::logic_error("unscripted call: " + call);
    const Answer next = answers.front();
    answers.pop_front();
    if (next == Answer::raise) throw Failure::badState(QStringLiteral("Disposed"));
    co_return next == Answer::yes;
  }
};

// What the screen shows: the view, and for the setup view the error box and the button's state.
struct Shown {
  View view;
  QString error;
  bool installing;
  bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Shown& s) {
  static const char* names[] = {"Checking", "Setup", "Home"};
  return os << names[static_cast<int>(s.view)] << " error='" << s.error.toStdString()
            << "' installing=" << s.installing;
}

Shown shown(const ServiceGateModel& gate) { return {gate.view(), gate.error(), gate.installing()}; }

// Every state the screen passed through, from creation on.
struct Journal {
  explicit Journal(ServiceGateModel& gate) : gate(gate) {
    states.push_back(shown(gate));
    QObject::connect(&gate, &ServiceGateModel::changed, [this] {
      if (states.back() != shown(this->gate)) states.push_back(shown(this->gate));
    });
  }
  ServiceGateModel& gate;
  std::vector<Shown> states;
};

bool settles(const ServiceGateModel& gate) {
  return QTest::qWaitFor([&] { return gate.view() != View::Checking && !gate.installing(); }, 20000);
}

const Shown kChecking{View::Checking, {}, false};
const Shown kSetup{View::Setup, {}, false};
const Shown kHome{View::Home, {}, false};
Shown setupWith(const QString& error) { return {View::Setup, error, false}; }
const Shown kInstalling{View::Setup, {}, true};

// ---------------------------------------------------------------------------------------------
// The start-up check

struct CheckCase {
  const char* name;
  std::map<std::string, std::deque<Answer>> script;
  std::vector<std::string> calls;
  std::vector<Shown> states;
};
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class GateCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(GateCheck, GoesFromTheSpinnerToItsView) {
  const CheckCase& c = GetParam();
  ScriptedServices services;
  services.script = c.script;
  ServiceReady ready;
  ServiceGateModel gate(services, ready, kPause);
  Journal journal(gate);
  ASSERT_TRUE(settles(gate));
  EXPECT_EQ(services.calls, c.calls);
  EXPECT_EQ(journal.states, c.states);
  EXPECT_EQ(ready.ready(), c.states.back().view == View::Home);
}

using A = Answer;
INSTANTIATE_TEST_SUITE_P(
    Table, GateCheck,
    testing::Values(
        // The flag is set before the spinner goes, so the setup view never flashes.
        CheckCase{"daemon_answers", {{"ensureReady", {A::yes}}, {"connect", {A::yes}}},
                  {"ensureReady", "connect"}, {kChecking, kHome}},
        CheckCase{"not_installed", {{"ensureReady", {A::no}}}, {"ensureReady"}, {kChecking, kSetup}},
        CheckCase{"second_connect_succeeds", {{"ensureReady", {A::yes}}, {"connect", {A::no, A::yes}}},
                  {"ensureReady", "connect", "connect"}, {kChecking, kHome}},
        CheckCase{"both_connects_fail", {{"ensureReady", {A::yes}}, {"connect", {A::no, A::no}}},
                  {"ensureReady", "connect", "connect"}, {kChecking, kSetup}},
        // A raising service never leaves the spinner up: the setup view says why.
        CheckCase{"ensure_ready_raises", {{"ensureReady", {A::raise}}}, {"ensureReady"},
                  {kChecking, setupWith(QStringLiteral("Service check failed: Bad state: Disposed"))}},
        CheckCase{"connect_raises", {{"ensureReady", {A::yes}}, {"connect", {A::no, A::raise}}},
                  {"ensureReady", "connect", "connect"},
                  {kChecking, setupWith(QStringLiteral("Service check failed: Bad state: Disposed"))}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GateCheckTiming, TheSecondConnectWaitsThePause) {
  ScriptedServices services;
  services.script = {{"ensureReady", {A::yes}}, {"connect", {A::no, A::yes}}};
  ServiceReady ready;
  QElapsedTimer clock;
  clock.start();
  ServiceGateModel gate(services, ready, 300ms);
  ASSERT_TRUE(settles(gate));
  EXPECT_GE(clock.elapsed(), 300);
}

// ---------------------------------------------------------------------------------------------
// The install button

struct InstallCase {
  const char* name;
  std::map<std::string, std::deque<Answer>> script;  // after a check that found nothing
  std::vector<std::string> calls;                    // of the install run
  std::vector<Shown> states;                         // after the button's press
};
void PrintTo(const InstallCase& c, std::ostream* os) { *os << c.name; }

class GateInstall : public testing::TestWithParam<InstallCase> {};

TEST_P(GateInstall, RunsFromTheButtonToItsEnd) {
  const InstallCase& c = GetParam();
  ScriptedServices services;
  services.script = c.script;
  services.script["ensureReady"] = {A::no};
  ServiceReady ready;
  ServiceGateModel gate(services, ready, kPause);
  ASSERT_TRUE(settles(gate));
  services.calls.clear();

  Journal journal(gate);
  gate.installService();
  EXPECT_EQ(shown(gate), kInstalling);
  ASSERT_TRUE(settles(gate));
  EXPECT_EQ(services.calls, c.calls);
  std::vector<Shown> expected{kSetup, kInstalling};
  expected.insert(expected.end(), c.states.begin(), c.states.end());
  EXPECT_EQ(journal.states, expected);
  EXPECT_EQ(ready.ready(), c.states.back().view == View::Home);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GateInstall,
    testing::Values(
        InstallCase{"succeeds", {{"install", {A::yes}}, {"start", {A::yes}}, {"connect", {A::yes}}},
                    // The flag first, then the button stops being busy.
                    {"install", "start", "connect"}, {{View::Home, {}, true}, kHome}},
        InstallCase{"install_fails", {{"install", {A::no}}}, {"install"},
                    {setupWith(QStringLiteral("Install failed"))}},
        InstallCase{"start_fails", {{"install", {A::yes}}, {"start", {A::no}}}, {"install", "start"},
                    {setupWith(QStringLiteral("Daemon start failed"))}},
        InstallCase{"connect_fails", {{"install", {A::yes}}, {"start", {A::yes}}, {"connect", {A::no}}},
                    {"install", "start", "connect"}, {setupWith(QStringLiteral("IPC connect failed"))}},
        InstallCase{"install_raises", {{"install", {A::raise}}}, {"install"},
                    {setupWith(QStringLiteral("Setup failed: Bad state: Disposed"))}},
        InstallCase{"connect_raises", {{"install", {A::yes}}, {"start", {A::yes}}, {"connect", {A::raise}}},
                    {"install", "start", "connect"},
                    {setupWith(QStringLiteral("Setup failed: Bad state: Disposed"))}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GateInstallRuns, PressesWhileBusyAreIgnoredAndAFailedRunCanStartAgain) {
  ScriptedServices services;
  services.script = {{"ensureReady", {A::no}},
                     {"install", {A::no, A::yes}},
                     {"start", {A::yes}},
                     {"connect", {A::yes}}};
  ServiceReady ready;
  ServiceGateModel gate(services, ready, kPause);
  ASSERT_TRUE(settles(gate));

  gate.installService();
  gate.installService();  // the button is busy: no second run
  ASSERT_TRUE(settles(gate));
  EXPECT_EQ(shown(gate), setupWith(QStringLiteral("Install failed")));

  // A new run starts from install and clears the old error at once.
  gate.installService();
  EXPECT_EQ(shown(gate), kInstalling);
  ASSERT_TRUE(settles(gate));
  EXPECT_EQ(shown(gate), kHome);
  EXPECT_EQ(services.calls,
            (std::vector<std::string>{"ensureReady", "install", "install", "start", "connect"}));
}

TEST(GateReady, AReadyFlagSetElsewhereDoesNotChangeTheGateButAShownHomeStays) {
  ScriptedServices services;
  services.script = {{"ensureReady", {A::yes}}, {"connect", {A::yes}}};
  ServiceReady ready;
  ServiceGateModel gate(services, ready, kPause);
  ASSERT_TRUE(settles(gate));
  ASSERT_EQ(gate.view(), View::Home);
  // Nothing sets the flag back; the gate follows the flag only.
  ready.setReady(true);
  EXPECT_EQ(gate.view(), View::Home);
}

// ---------------------------------------------------------------------------------------------
// The real installer and daemon client on the simulated platform

class GateOnSimulatedMac : public testing::Test {
 protected:
  void TearDown() override { sim.stopAll(); }

  ServiceInstaller installer(quint16 probePort) {
    return ServiceInstaller(root.config(probePort, 20ms));
  }

  sim::SimPlatform sim;
  installer_test::InstallRoot root;
  LogCapture log;
};

TEST_F(GateOnSimulatedMac, NotInstalledShowsTheSetupWithoutAPrompt) {
  ServiceInstaller inst = installer(installer_test::refusedPort());
  ServiceIpc ipc(QHostAddress(QHostAddress::LocalHost), installer_test::refusedPort(), ServiceIpc::Timing{}, ownedByThisUser());
  DaemonGateServices services(inst, ipc);
  ServiceReady ready;
  ServiceGateModel gate(services, ready, kPause);
  ASSERT_TRUE(settles(gate));
  EXPECT_EQ(shown(gate), kSetup);
  EXPECT_TRUE(sim.calls("osascript").empty());
  ipc.dispose();
}

TEST_F(GateOnSimulatedMac, ARunningDaemonLeadsStraightHome) {
  FakeDaemon daemon;
  ServiceInstaller inst = installer(daemon.port());
  ServiceIpc ipc(QHostAddress(QHostAddress::LocalHost), daemon.port(), ServiceIpc::Timing{}, ownedByThisUser());
  DaemonGateServices services(inst, ipc);
  ServiceReady ready;
  ServiceGateModel gate(services, ready, kPause);
  Journal journal(gate);
  ASSERT_TRUE(settles(gate));
  EXPECT_EQ(journal.states, (std::vector<Shown>{kChecking, kHome}));
  EXPECT_TRUE(sim.calls("osascript").empty());
  ipc.dispose();
}

TEST_F(GateOnSimulatedMac, ACancelledPromptShowsInstallFailedAndTheButtonWorksAgain) {
  sim.setFlag("osascript_cancel");
  installer_test::layOutAppFolder(root.executableDir());
  ServiceInstaller inst = installer(installer_test::refusedPort());
  ServiceIpc ipc(QHostAddress(QHostAddress::LocalHost), installer_test::refusedPort(), ServiceIpc::Timing{}, ownedByThisUser());
  DaemonGateServices services(inst, ipc);
  ServiceReady ready;
  ServiceGateModel gate(services, ready, kPause);
  ASSERT_TRUE(settles(gate));

  gate.installService();
  ASSERT_TRUE(settles(gate));
  EXPECT_EQ(shown(gate), setupWith(QStringLiteral("Install failed")));
  EXPECT_EQ(sim.calls("osascript").size(), 1u);
  ipc.dispose();
}

// Another user's program on the daemon's port, installed or not: the setup view says so, and the
// probes sent it nothing.
TEST_F(GateOnSimulatedMac, AnotherUsersProgramOnTheDaemonsPortIsNamed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a listener as another user";
  for (const bool installed : {false, true}) {
    SCOPED_TRACE(installed ? "installed" : "not installed");
    if (installed) root.markInstalled();
    ForeignListener stranger;
    ASSERT_TRUE(stranger.listening());
    ServiceInstaller inst = installer(stranger.port());
    ServiceIpc ipc(QHostAddress(QHostAddress::LocalHost), stranger.port(), ServiceIpc::Timing{}, ownedByThisUser());
    DaemonGateServices services(inst, ipc);
    ServiceReady ready;
    ServiceGateModel gate(services, ready, kPause);
    ASSERT_TRUE(settles(gate));
    EXPECT_EQ(shown(gate), setupWith(QStringLiteral("The service on 127.0.0.1:%1 is not the Ostrivel daemon")
                                         .arg(stranger.port())));
    // One probe when not installed; when installed, one more before the kick-start and ten after it.
    for (int probe = 0; probe < (installed ? 12 : 1); ++probe) EXPECT_EQ(stranger.nextConnectionBytes(), 0);
    ipc.dispose();
  }
}

// The probe finds the daemon's owner on the port but the client does not (the port changed hands
// in between): the client's refusal is the one shown.
TEST_F(GateOnSimulatedMac, AConnectRefusedForItsOwnerIsNamed) {
  FakeDaemon daemon;
  ServiceInstaller inst = installer(daemon.port());
  ServiceIpc ipc(QHostAddress(QHostAddress::LocalHost), daemon.port(), ServiceIpc::Timing{},
                 [] { return std::optional<uid_t>(geteuid() + 1); });
  DaemonGateServices services(inst, ipc);
  ServiceReady ready;
  ServiceGateModel gate(services, ready, kPause);
  ASSERT_TRUE(settles(gate));
  EXPECT_EQ(shown(gate), setupWith(QStringLiteral("The service on 127.0.0.1:%1 is not the Ostrivel daemon")
                                       .arg(daemon.port())));
  for (qsizetype i = 0; i < daemon.connectionCount(); ++i) EXPECT_TRUE(daemon.received(i).isEmpty());
  ipc.dispose();
}

}  // namespace
