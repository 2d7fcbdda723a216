// The home screen's decisions, driven through the real state holders without a window.
#include "screens/home_view_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/l10n.h"
#include "screen_fixture.h"
#include "sim_platform.h"

using namespace std::chrono_literals;
using screen_test::Profile;

namespace {

const QColor kViolet(0x7C3AED);
const QColor kGrey(0x8896AB);
const QColor kOrange(0xFF9800);
const QColor kGreen(0x00C853);

struct Shown {
  QColor color;
  bool textInStatusColor;
  const char* hintKey;
  bool pressable;
  // What screen readers call the button: what a press would do.
  const char* buttonName;
  bool pulse;
  bool arcs;
  bool time;
  bool server;
};

struct Row {
  VpnStatus status;
  Profile profile;
  Shown shown;
};

// What the screen shows for each status with each kind of profile. While connecting or connected
// a press disconnects, which needs no profile, and the hint says so.
const Row kRows[] = {
    {VpnStatus::disconnected, Profile::valid, {kViolet, false, "tapConnect", true, "Connect", false, false, false, true}},
    {VpnStatus::disconnected, Profile::invalid, {kGrey, false, "noProfile", false, "Connect", false, false, false, false}},
    {VpnStatus::disconnected, Profile::none, {kGrey, false, "noProfile", false, "Connect", false, false, false, false}},
    {VpnStatus::connecting, Profile::valid, {kOrange, true, "tapDisconnect", true, "Disconnect", false, true, false, true}},
    {VpnStatus::connecting, Profile::invalid, {kOrange, true, "tapDisconnect", true, "Disconnect", false, true, false, false}},
    {VpnStatus::connecting, Profile::none, {kOrange, true, "tapDisconnect", true, "Disconnect", false, true, false, false}},
    {VpnStatus::connected, Profile::valid, {kGreen, true, "tapDisconnect", true, "Disconnect", true, false, true, true}},
    // The profile deleted while connected: the tunnel stays, and a press still disconnects.
    {VpnStatus::connected, Profile::invalid, {kGreen, true, "tapDisconnect", true, "Disconnect", true, false, true, false}},
    {VpnStatus::connected, Profile::none, {kGreen, true, "tapDisconnect", true, "Disconnect", true, false, true, false}},
    {VpnStatus::disconnecting, Profile::valid, {kOrange, true, "tapConnect", true, "Connect", false, true, false, true}},
    {VpnStatus::disconnecting, Profile::invalid, {kOrange, true, "noProfile", false, "Connect", false, true, false, false}},
    {VpnStatus::disconnecting, Profile::none, {kOrange, true, "noProfile", false, "Connect", false, true, false, false}},
};

struct Home {
  explicit Home(Profile profile) : holders("home_view_model_test") {
    holders.storeProfile(profile);
    model = std::make_unique<HomeViewModel>(holders.connection(), holders.profiles(), holders.locale(),
                                            holders.themeMode());
  }
  screen_test::Holders holders;
  std::unique_ptr<HomeViewModel> model;
};

TEST(HomeViewModel, ShowsEachStatusWithAndWithoutAValidProfile) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(toString(row.status).toStdString() + ", " + screen_test::name(row.profile));
    Home home(row.profile);
    home.holders.publish(row.status, 5s);
    const HomeViewModel& m = *home.model;
    EXPECT_EQ(m.statusColor(), row.shown.color);
    EXPECT_EQ(m.statusTextInStatusColor(), row.shown.textInStatusColor);
    EXPECT_EQ(m.statusKey(), toString(row.status).mid(QStringLiteral("VpnStatus.").size()));
    EXPECT_EQ(m.hintKey(), QString::fromUtf8(row.shown.hintKey));
    EXPECT_EQ(m.pressable(), row.shown.pressable);
    home.model->setLocale(QStringLiteral("en"));
    EXPECT_EQ(m.buttonName(), QString::fromUtf8(row.shown.buttonName));
    EXPECT_EQ(m.showPulse(), row.shown.pulse);
    EXPECT_EQ(m.showArcs(), row.shown.arcs);
    EXPECT_EQ(m.showTime(), row.shown.time);
    EXPECT_EQ(m.showServer(), row.shown.server);
  }
}

TEST(HomeViewModel, TheConnectedTimeIsHoursMinutesSecondsWithoutWrapping) {
  const struct {
    std::chrono::microseconds duration;
    const char* text;
  } cases[] = {
      {0s, "00:00:00"},           {1999ms, "00:00:01"},        {59min + 59s, "00:59:59"},
      {26h + 3min + 4s, "26:03:04"}, {100h, "100:00:00"}, {100h + 59min + 59s + 999ms, "100:59:59"},
  };
  Home home(Profile::valid);
  for (const auto& c : cases) {
    home.holders.publish(VpnStatus::connected, c.duration);
    EXPECT_EQ(home.model->timeText(), QString::fromUtf8(c.text));
  }
}

TEST(HomeViewModel, TheServerBoxShowsTheStoredProfile) {
  Home home(Profile::valid);
  EXPECT_EQ(home.model->serverAddress(), "192.0.2.10");
  EXPECT_EQ(home.model->portText(), "443");
  EXPECT_EQ(home.model->sni(), "www.example.com");

  // An import turns the grey button violet and shows the box without a press on the screen.
  Home empty(Profile::none);
  QSignalSpy changed(empty.model.get(), &HomeViewModel::changed);
  EXPECT_EQ(empty.model->statusColor(), kGrey);
  ASSERT_TRUE(QCoro::waitFor(empty.holders.profiles().importFromUri(screen_test::kValidLink)));
  EXPECT_GE(changed.size(), 1);
  EXPECT_EQ(empty.model->statusColor(), kViolet);
  EXPECT_EQ(empty.model->hintKey(), "tapConnect");
  EXPECT_TRUE(empty.model->showServer());
}

TEST(HomeViewModel, TheErrorBannerShowsTheMessageUntilClosedOrReplaced) {
  Home home(Profile::valid);
  EXPECT_FALSE(home.model->showError());
  home.holders.publish(VpnStatus::disconnected, 0s, QStringLiteral("Exception: start xray: boom"));
  EXPECT_TRUE(home.model->showError());
  EXPECT_EQ(home.model->errorMessage(), "Exception: start xray: boom");
  home.model->clearError();
  EXPECT_FALSE(home.model->showError());
  EXPECT_EQ(home.holders.connection().status(), VpnStatus::disconnected);

  home.holders.publish(VpnStatus::disconnected, 0s, QStringLiteral("service_disconnected"));
  EXPECT_TRUE(home.model->showError());
  // Any later state without a message removes it.
  home.holders.publish(VpnStatus::connecting);
  EXPECT_FALSE(home.model->showError());
}

TEST(HomeViewModel, APressStartsAConnectOnlyWithAValidProfile) {
  sim::SimPlatform sim;
  sim.setGateway("10.1.2.3");
  for (const Profile profile : {Profile::none, Profile::invalid, Profile::valid}) {
    SCOPED_TRACE(screen_test::name(profile));
    Home home(profile);
    home.model->toggleConnection();
    if (profile != Profile::valid) {
      QTest::qWait(50);
      EXPECT_EQ(home.holders.connection().state(), VpnConnectionState::initial());
      continue;
    }
    // The daemon client is not connected, so the connect fails, and the banner says why.
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.model->showError(); }, 5000));
    EXPECT_EQ(home.model->errorMessage(), "Bad state: Not connected to daemon");
    EXPECT_EQ(home.model->statusColor(), kViolet);
  }
}

TEST(HomeViewModel, APressDisconnectsWithoutAProfileWhileConnectingOrConnected) {
  for (const VpnStatus status : {VpnStatus::connecting, VpnStatus::connected}) {
    SCOPED_TRACE(toString(status).toStdString());
    Home home(Profile::none);
    home.holders.publish(status, 5s);
    const VpnConnectionState::Ptr shown = home.holders.connection().state();
    home.model->toggleConnection();
    // The disconnect reaches the service: its answer (here: no daemon to ask) replaces the state.
    EXPECT_TRUE(QTest::qWaitFor([&] { return home.holders.connection().state() != shown; }, 5000));
  }
}

TEST(HomeViewModel, TitleBarFollowsLanguageAndTheme) {
  Home home(Profile::none);
  EXPECT_EQ(home.model->languageCode(), "ja");
  EXPECT_EQ(home.model->statusText(), t("disconnected", "ja"));
  home.model->setLocale(QStringLiteral("en"));
  EXPECT_EQ(home.model->languageCode(), "en");
  EXPECT_EQ(home.model->statusText(), "Disconnected");
  EXPECT_EQ(home.model->hintText(), "Import connection info to start");

  EXPECT_FALSE(home.model->themeSwitchShowsSun());
  EXPECT_EQ(home.model->themeSwitchTooltip(), "Dark");
  EXPECT_EQ(home.model->themeSwitchName(), "Dark");
  home.model->toggleTheme();
  EXPECT_TRUE(home.model->themeSwitchShowsSun());
  EXPECT_EQ(home.model->themeSwitchTooltip(), "Light");
  EXPECT_EQ(home.model->themeSwitchName(), "Light");
  // The tooltip is a fixed English text; the name a screen reader speaks follows the language.
  home.model->setLocale(QStringLiteral("zh"));
  EXPECT_EQ(home.model->themeSwitchTooltip(), "Light");
  EXPECT_EQ(home.model->themeSwitchName(), "浅色模式");
}

// Lets the animations run for a while.
void run(std::chrono::milliseconds time) { QTest::qWait(int(time.count())); }

TEST(HomeViewModel, AnimationsFollowTheStatusAndStopWhereTheyAre) {
  Home home(Profile::valid);
  AnimationController& rotation = *home.model->rotation();
  AnimationController& pulse = *home.model->pulse();
  EXPECT_FALSE(rotation.running());
  EXPECT_FALSE(pulse.running());

  home.holders.publish(VpnStatus::connecting);
  EXPECT_EQ(rotation.mode(), AnimationController::Mode::repeat);
  EXPECT_FALSE(pulse.running());
  run(300ms);
  const qreal turned = rotation.value();
  // One turn in 3 s.
  EXPECT_GT(turned, 0.05);
  EXPECT_LT(turned, 0.3);

  home.holders.publish(VpnStatus::connected);
  EXPECT_FALSE(rotation.running());
  EXPECT_EQ(pulse.mode(), AnimationController::Mode::repeatReverse);
  const qreal stoppedAt = rotation.value();
  run(300ms);
  EXPECT_EQ(rotation.value(), stoppedAt);
  EXPECT_GT(pulse.value(), 0.05);

  // A tick of the connected time changes nothing that runs.
  const qreal pulsed = pulse.value();
  home.holders.publish(VpnStatus::connected, 1s);
  EXPECT_TRUE(pulse.running());
  EXPECT_GE(pulse.value(), pulsed);

  home.holders.publish(VpnStatus::disconnecting);
  EXPECT_FALSE(pulse.running());
  const qreal pulseStoppedAt = pulse.value();
  EXPECT_GT(pulseStoppedAt, 0);
  EXPECT_TRUE(rotation.running());
  run(100ms);
  EXPECT_GT(rotation.value(), stoppedAt);  // carried on from where it stood
  EXPECT_EQ(pulse.value(), pulseStoppedAt);

  home.holders.publish(VpnStatus::disconnected);
  EXPECT_FALSE(rotation.running());
  EXPECT_FALSE(pulse.running());
  EXPECT_EQ(rotation.value(), 0);
  EXPECT_EQ(pulse.value(), 0);
}

TEST(HomeViewModel, ThePulseGoesUpAndComesBackDown) {
  AnimationController pulse(200ms);
  pulse.repeatWithReverse();
  qreal highest = 0;
  bool cameDown = false;
  const auto until = std::chrono::steady_clock::now() + 400ms;
  qreal last = 0;
  while (std::chrono::steady_clock::now() < until) {
    QTest::qWait(10);
    highest = std::max(highest, pulse.value());
    if (highest > 0.9 && pulse.value() < last) cameDown = true;
    last = pulse.value();
  }
  EXPECT_GT(highest, 0.9);
  EXPECT_LE(highest, 1.0);
  EXPECT_TRUE(cameDown);
}

}  // namespace
