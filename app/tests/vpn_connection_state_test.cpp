#include "models/vpn_connection_state.h"

#include <gtest/gtest.h>

#include <utility>

using namespace std::chrono_literals;

TEST(VpnConnectionState, InitialIsOneSharedDisconnectedState) {
  auto a = VpnConnectionState::initial();
  EXPECT_EQ(a, VpnConnectionState::initial());
  EXPECT_EQ(a->status(), VpnStatus::disconnected);
  EXPECT_EQ(a->connectionDuration(), 0us);
  EXPECT_FALSE(a->errorMessage());
}

TEST(VpnConnectionState, CopyWithNeverCarriesTheMessageOver) {
  auto failed = VpnConnectionState::make(VpnStatus::connected, 5min, QStringLiteral("Exception: boom"));
  auto copy = failed->copyWith();
  EXPECT_NE(copy, failed);  // a new state even with no change
  EXPECT_EQ(copy->status(), VpnStatus::connected);
  EXPECT_EQ(copy->connectionDuration(), 5min);
  EXPECT_FALSE(copy->errorMessage());

  auto down = failed->copyWith({.status = VpnStatus::disconnected});
  EXPECT_EQ(down->status(), VpnStatus::disconnected);
  EXPECT_EQ(down->connectionDuration(), 5min);  // only a reported drop resets the time
  EXPECT_FALSE(down->errorMessage());

  auto withMessage = down->copyWith({.errorMessage = QStringLiteral("x")});
  EXPECT_EQ(withMessage->errorMessage(), QStringLiteral("x"));
}

TEST(VpnStatus, TextForm) {
  const std::pair<VpnStatus, const char*> cases[] = {
      {VpnStatus::disconnected, "VpnStatus.disconnected"},
      {VpnStatus::connecting, "VpnStatus.connecting"},
      {VpnStatus::connected, "VpnStatus.connected"},
      {VpnStatus::disconnecting, "VpnStatus.disconnecting"},
  };
  for (const auto& [status, text] : cases) EXPECT_EQ(toString(status), QString::fromUtf8(text));
}
