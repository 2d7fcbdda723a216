// The settings panel's entries and actions, without a window; URL opens are recorded.
#include "screens/settings_view_model.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <functional>

#include "screen_fixture.h"
#include "services/next_signal.h"

using namespace std::chrono_literals;
using screen_test::Profile;

namespace {

// Takes the platform's place for web addresses while it exists.
class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  // Registers this object for both schemes, so QDesktopServices::openUrl calls record instead of
  // the platform. The slot is named by a string, so it must stay a declared slot with this exact
  // name.
  UrlRecorder() {
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "record");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "record");
  }
  // Removes both handlers, so a destroyed recorder is never called and later tests get the
  // platform's handling back.
  ~UrlRecorder() override {
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
  }
  QList<QUrl> opened;

 public slots:
  void record(const QUrl& url) { opened.append(url); }
};

// An uninstall that answers when the test says so.
struct ScriptedUninstall {
  // Counts the call, then suspends until respond() fires the timer. result is read only after the
  // timeout, so the value passed to respond() is the one returned.
  QCoro::Task<bool> operator()() {
    ++calls;
    co_await NextSignal(&answer, &QTimer::timeout);
    co_return result;
  }
  // Sets the answer before starting a zero-delay single-shot timer, so the waiting coroutine
  // resumes on a later event-loop pass, not inside respond().
  void respond(bool value) {
    result = value;
    answer.setSingleShot(true);
    answer.start(0);
  }
  QTimer answer;
  bool result = false;
  int calls = 0;
};

class SettingsTest : public ::testing::Test {
 protected:
  // The profile is stored before the model is built, so the model sees it from the start. Each
  // closeRequested is counted and answered with closed(). The lambda hands the fixture's single
  // ScriptedUninstall to the model on every call.
  void make(Profile profile) {
    holders.storeProfile(profile);
    model = std::make_unique<SettingsViewModel>(holders.profiles(), holders.connection(), holders.leakProtection(),
                                                [this] { return uninstaller(); });
    QObject::connect(model.get(), &SettingsViewModel::closeRequested, [this] {
      ++closes;
      model->closed();
    });
    model->opened();
  }

  screen_test::Holders holders{"settings_view_model_test"};
  ScriptedUninstall uninstaller;
  std::unique_ptr<SettingsViewModel> model;
  int closes = 0;
};

// Each profile gets its own Holders, so the fixture's store stays untouched. The uninstaller
// returns true at once because it is never run here.
TEST_F(SettingsTest, TheDeleteEntryShowsOnlyWithAValidProfile) {
  for (const Profile profile : {Profile::none, Profile::invalid, Profile::valid}) {
    SCOPED_TRACE(screen_test::name(profile));
    screen_test::Holders own("settings_entries");
    own.storeProfile(profile);
    SettingsViewModel m(own.profiles(), own.connection(), own.leakProtection(),
                        []() -> QCoro::Task<bool> { co_return true; });
    EXPECT_EQ(m.showDelete(), profile == Profile::valid);
  }
}

// closes is checked straight after deleteProfile(), so the close request must be synchronous. The
// profile's removal may finish later, within 2 seconds.
TEST_F(SettingsTest, DeleteClosesAtOnceAndTheProfileGoes) {
  make(Profile::valid);
  QSignalSpy changed(model.get(), &SettingsViewModel::changed);
  model->deleteProfile();
  EXPECT_EQ(closes, 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->showDelete(); }, 2000));
  EXPECT_GE(changed.size(), 1);
  EXPECT_EQ(holders.profiles().state(), nullptr);
}

// Profile::none is enough here. Expected: the contact address is websiteUrl() without its trailing
// slash, plus "/contact/", and the panel is not asked to close.
TEST_F(SettingsTest, WebsiteAndContactOpenInTheBrowserAndThePanelStays) {
  make(Profile::none);
  UrlRecorder urls;
  model->openWebsite();
  model->openContact();
  ASSERT_EQ(urls.opened.size(), 2);
  EXPECT_EQ(urls.opened[0], SettingsViewModel::websiteUrl());
  EXPECT_EQ(urls.opened[1].toString(), SettingsViewModel::websiteUrl().toString(QUrl::StripTrailingSlash) + "/contact/");
  EXPECT_EQ(urls.opened[0].scheme(), "https");
  EXPECT_EQ(closes, 0);
}

// The choice is expected in the store file as the string "off" under leak_protection.
TEST_F(SettingsTest, LeakProtectionIsOnByDefaultAndTheChoiceIsStored) {
  make(Profile::valid);
  EXPECT_TRUE(model->leakProtection());
  model->setLeakProtection(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->leakProtection(); }, 2000));
  EXPECT_EQ(QSettings(holders.storeFile(), QSettings::NativeFormat).value("leak_protection").toString(), "off");
}

// The note shows only while a tunnel made with the other choice is up.
TEST_F(SettingsTest, AChangeWhileTheTunnelIsUpSaysItAppliesAtTheNextConnect) {
  // The steps run in order on shared state, each waiting up to 2 seconds for the note. For
  // example, connecting with it off and then turning it on shows the note. Turning it back off
  // matches the tunnel again, so the note hides.
  make(Profile::valid);
  const struct {
    const char* step;
    std::function<void()> act;
    bool note;
  } steps[] = {
      {"changed while down", [&] { model->setLeakProtection(false); }, false},
      {"connecting with it off", [&] { holders.publish(VpnStatus::connecting); }, false},
      {"turned on while connecting", [&] { model->setLeakProtection(true); }, true},
      {"connected", [&] { holders.publish(VpnStatus::connected); }, true},
      {"turned back off", [&] { model->setLeakProtection(false); }, false},
      {"turned on again", [&] { model->setLeakProtection(true); }, true},
      {"disconnecting", [&] { holders.publish(VpnStatus::disconnecting); }, true},
      {"down", [&] { holders.publish(VpnStatus::disconnected); }, false},
      {"connected with it on", [&] { holders.publish(VpnStatus::connected); }, false},
  };
  for (const auto& s : steps) {
    s.act();
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->showNextConnectNote() == s.note; }, 2000)) << s.step;
  }
}

// Any number of trailing slashes, even two, collapse to one before contact/, and a path part of
// the website is kept.
TEST(SettingsContact, ExactlyOneSlashBeforeContact) {
  const struct {
    const char* website;
    const char* contact;
  } cases[] = {
      {"https://ostrivel.example", "https://ostrivel.example/contact/"},
      {"https://ostrivel.example/", "https://ostrivel.example/contact/"},
      {"https://ostrivel.example//", "https://ostrivel.example/contact/"},
      {"https://example.com/ostrivel", "https://example.com/ostrivel/contact/"},
      {"https://example.com/ostrivel/", "https://example.com/ostrivel/contact/"},
  };
  for (const auto& c : cases) EXPECT_EQ(SettingsViewModel::contactUrlOf(c.website).toString(), c.contact);
}

// Both rounds share one model. closes is reset and opened() is called again because the previous
// round closed the panel. The 50 ms wait shows that the close waits for the answer. Each round
// calls the uninstaller once, so calls ends at 2.
TEST_F(SettingsTest, UninstallIsAwaitedThenClosesWhateverTheAnswer) {
  make(Profile::valid);
  for (const bool answer : {true, false}) {
    SCOPED_TRACE(answer);
    closes = 0;
    model->opened();
    model->uninstallService();
    QTest::qWait(50);
    EXPECT_EQ(closes, 0);  // still waiting for the prompt
    uninstaller.respond(answer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closes == 1; }, 2000));
  }
  EXPECT_EQ(uninstaller.calls, 2);
}

// The answer to an uninstall started during the first opening must not close the panel opened
// afterwards. 100 ms gives the zero-delay answer time to arrive.
TEST_F(SettingsTest, APanelClosedDuringTheUninstallStaysClosedAndALaterOneOpen) {
  make(Profile::valid);
  model->uninstallService();
  model->closed();
  model->opened();
  uninstaller.respond(true);
  QTest::qWait(100);
  EXPECT_EQ(closes, 0);
}

}  // namespace

#include "settings_view_model_test.moc"
