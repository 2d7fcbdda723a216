// The menu bar item's decisions, driven through the real state holders and the home screen's
// view-model without a window, in the three languages; and its pictures from the icon font.
#include "tray/status_item_view_model.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QRawFont>
#include <QSignalSpy>
#include <map>
#include <set>

#include "providers/service_ready.h"
#include "screen_fixture.h"
#include "screens/fonts.h"
#include "screens/home_view_model.h"
#include "sim_platform.h"
#include "tray/status_item_icons.h"

using namespace std::chrono_literals;
using screen_test::Profile;
using Icon = StatusItemViewModel::Icon;

namespace {

// The texts the item shows, written out per language.
struct Texts {
  const char* disconnected;
  const char* connecting;
  const char* connected;
  const char* disconnecting;
  const char* connect;
  const char* disconnect;
  const char* noProfile;
  const char* server;
  const char* open;
  const char* quit;
};

const std::map<QString, Texts> kTexts = {
    {"ja", {"未接続", "接続中...", "接続済み", "切断中...", "接続", "切断", "接続情報をインポートしてください",
            "サーバー: 192.0.2.10", "Ostrivel を開く", "終了"}},
    {"en", {"Disconnected", "Connecting...", "Connected", "Disconnecting...", "Connect", "Disconnect",
            "Import connection info to start", "Server: 192.0.2.10", "Open Ostrivel", "Quit"}},
    {"zh", {"未连接", "连接中...", "已连接", "断开中...", "连接", "断开", "请导入连接信息", "服务器: 192.0.2.10",
            "打开 Ostrivel", "退出"}},
};

struct Row {
  VpnStatus status;
  const char* error;  // null: no message
  Icon icon;
  QColor iconColor;
  const char* Texts::*stateText;
  bool withTime;
  const char* Texts::*toggleText;
};

// With a valid profile and the service ready. The connected time is 1 h 2 min 5 s.
const Row kRows[] = {
    {VpnStatus::disconnected, nullptr, Icon::disconnected, QColor(0x7C3AED), &Texts::disconnected, false,
     &Texts::connect},
    {VpnStatus::disconnected, "Exception: start xray: boom", Icon::error, QColor(0xDC2626), &Texts::disconnected,
     false, &Texts::connect},
    {VpnStatus::connecting, nullptr, Icon::busy, QColor(0xFF9800), &Texts::connecting, false, &Texts::disconnect},
    {VpnStatus::connected, nullptr, Icon::connected, QColor(0x00C853), &Texts::connected, true,
     &Texts::disconnect},
    {VpnStatus::disconnecting, nullptr, Icon::busy, QColor(0xFF9800), &Texts::disconnecting, false,
     &Texts::connect},
};

struct Item {
  explicit Item(Profile profile, bool ready = true) : holders("status_item_view_model_test") {
    holders.storeProfile(profile);
    holders.container.read(serviceReadyProvider).setReady(ready);
    home = std::make_unique<HomeViewModel>(holders.connection(), holders.profiles(), holders.locale(),
                                           holders.themeMode());
    model = std::make_unique<StatusItemViewModel>(*home, holders.container.read(serviceReadyProvider));
  }
  void setLanguage(const QString& code) {
    home->setLocale(code);
    if (!QTest::qWaitFor([&] { return home->languageCode() == code; }, 2000)) ADD_FAILURE() << "no language";
  }
  screen_test::Holders holders;
  std::unique_ptr<HomeViewModel> home;
  std::unique_ptr<StatusItemViewModel> model;
};

TEST(StatusItemViewModel, ShowsEachStatusInEachLanguage) {
  for (const auto& [code, texts] : kTexts) {
    for (const Row& row : kRows) {
      SCOPED_TRACE(code.toStdString() + ", " + toString(row.status).toStdString() + (row.error ? ", error" : ""));
      Item item(Profile::valid);
      item.setLanguage(code);
      const auto error = row.error ? std::optional(QString::fromUtf8(row.error)) : std::nullopt;
      item.holders.publish(row.status, 1h + 2min + 5s, error);
      const StatusItemViewModel& m = *item.model;
      const QString state = QString::fromUtf8(texts.*row.stateText) + (row.withTime ? " 01:02:05" : "");
      EXPECT_EQ(m.icon(), row.icon);
      EXPECT_EQ(m.iconColor(), row.iconColor);
      EXPECT_EQ(m.stateLine(), state);
      EXPECT_EQ(m.toolTip(), "Ostrivel\n" + state + (row.error ? "\n" + *error : QString()));
      EXPECT_TRUE(m.showServer());
      EXPECT_EQ(m.serverLine(), QString::fromUtf8(texts.server));
      EXPECT_EQ(m.toggleText(), QString::fromUtf8(texts.*row.toggleText));
      EXPECT_TRUE(m.toggleEnabled());
      EXPECT_EQ(m.openText(), QString::fromUtf8(texts.open));
      EXPECT_EQ(m.quitText(), QString::fromUtf8(texts.quit));
    }
  }
}

TEST(StatusItemViewModel, WithoutAValidProfileTheToggleFollowsTheRoundButton) {
  for (const auto& [code, texts] : kTexts) {
    for (const Profile profile : {Profile::none, Profile::invalid}) {
      SCOPED_TRACE(code.toStdString() + ", " + screen_test::name(profile));
      Item item(profile);
      item.setLanguage(code);
      EXPECT_EQ(item.model->icon(), Icon::disconnected);
      EXPECT_EQ(item.model->iconColor(), QColor(0x8896AB));
      EXPECT_FALSE(item.model->showServer());
      EXPECT_FALSE(item.model->toggleEnabled());
      EXPECT_EQ(item.model->toggleText(), QString::fromUtf8(texts.noProfile));
      // In every status the entry reacts exactly when the round button does.
      for (const VpnStatus status :
           {VpnStatus::connecting, VpnStatus::connected, VpnStatus::disconnecting, VpnStatus::disconnected}) {
        item.holders.publish(status);
        EXPECT_EQ(item.model->toggleEnabled(), item.home->pressable()) << toString(status).toStdString();
        if (!item.home->pressable()) {
          EXPECT_EQ(item.model->toggleText(), QString::fromUtf8(texts.noProfile));
        }
      }
    }
  }
}

TEST(StatusItemViewModel, ConnectWaitsForTheServiceAndSendsOnlyWhenEnabled) {
  sim::SimPlatform sim;
  sim.setGateway("10.1.2.3");
  Item item(Profile::valid, /*ready=*/false);
  QSignalSpy changed(item.model.get(), &StatusItemViewModel::changed);
  EXPECT_FALSE(item.model->toggleEnabled());
  EXPECT_EQ(item.model->toggleText(), "接続");
  item.model->toggleConnection();
  QTest::qWait(50);
  EXPECT_EQ(item.holders.connection().state(), VpnConnectionState::initial());

  item.holders.container.read(serviceReadyProvider).setReady(true);
  EXPECT_EQ(changed.size(), 1);
  EXPECT_TRUE(item.model->toggleEnabled());
  // The press goes the round button's way: the daemon client is not connected, so the connect
  // fails and the item shows the error.
  item.model->toggleConnection();
  ASSERT_TRUE(QTest::qWaitFor([&] { return item.model->icon() == Icon::error; }, 5000));
  EXPECT_EQ(item.model->toolTip(), "Ostrivel\n未接続\nBad state: Not connected to daemon");
  // Closing the banner on the home screen clears the item's error as well.
  item.home->clearError();
  EXPECT_EQ(item.model->icon(), Icon::disconnected);
}

TEST(StatusItemViewModel, FollowsTheLanguageAndTheTimeAsTheyChange) {
  Item item(Profile::valid);
  QSignalSpy changed(item.model.get(), &StatusItemViewModel::changed);
  item.holders.publish(VpnStatus::connected, 59s);
  EXPECT_EQ(item.model->stateLine(), "接続済み 00:00:59");
  item.holders.publish(VpnStatus::connected, 60s);
  EXPECT_EQ(item.model->stateLine(), "接続済み 00:01:00");
  item.setLanguage("en");
  EXPECT_EQ(item.model->stateLine(), "Connected 00:01:00");
  EXPECT_EQ(item.model->toggleText(), "Disconnect");
  EXPECT_GE(changed.size(), 3);
}

TEST(StatusItemIcons, EachStateHasItsOwnGlyphDrawnAsTemplateOrInColour) {
  ASSERT_FALSE(fonts::iconFamily().isEmpty());
  QFile file(QStringLiteral(":/Ostrivel/fonts/MaterialIcons-Regular.ttf"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QRawFont font(file.readAll(), 24);
  std::set<QString> glyphs;
  for (const Icon icon : {Icon::disconnected, Icon::busy, Icon::connected, Icon::error}) {
    const QString glyph = statusItemGlyph(icon);
    ASSERT_EQ(glyph.size(), 1);
    EXPECT_TRUE(font.supportsCharacter(glyph.front()));
    glyphs.insert(glyph);

    // A template image: a mask, black shape on transparent, at the menu bar's 18 pt and its Retina
    // double.
    const QIcon mask = statusItemIcon(icon, QColor(0x00C853), true);
    EXPECT_TRUE(mask.isMask());
    for (const int size : {18, 36}) {
      const QImage image = mask.pixmap(size).toImage();
      ASSERT_EQ(image.height(), size);
      int covered = 0;
      for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
          const QColor c = image.pixelColor(x, y);
          if (c.alpha() > 0) {
            ++covered;
            EXPECT_EQ(c.rgb() & 0xFFFFFF, 0u);
          }
        }
      }
      EXPECT_GT(covered, size * size / 8) << "an empty picture at " << size;
    }
    // In colour elsewhere.
    const QIcon coloured = statusItemIcon(icon, QColor(0x00C853), false);
    EXPECT_FALSE(coloured.isMask());
    const QImage image = coloured.pixmap(22).toImage();
    bool green = false;
    for (int y = 0; y < 22 && !green; ++y) {
      for (int x = 0; x < 22 && !green; ++x) green = image.pixelColor(x, y) == QColor(0x00C853);
    }
    EXPECT_TRUE(green);
  }
  EXPECT_EQ(glyphs.size(), 4u);
}

}  // namespace
