// The import dialog's flows, driven through the real profile holder and store without a window.
#include "screens/import_view_model.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>

#include "core/l10n.h"
#include "screen_fixture.h"

using namespace std::chrono_literals;
using screen_test::kInvalidLink;
using screen_test::kValidLink;

namespace {

constexpr auto kCloseDelay = 200ms;

class ImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    holders.storeProfile(screen_test::Profile::none);
    model.opened();
    // The dialog closes itself when asked, as the screen does.
    QObject::connect(&model, &ImportViewModel::closeRequested, [this] {
      ++closes;
      model.closed();
    });
  }

  bool imported() { return holders.profiles().hasValidProfile(); }
  QString text(const char* key) const { return t(QString::fromUtf8(key), QStringLiteral("ja")); }

  screen_test::Holders holders{"import_view_model_test"};
  std::optional<QString> clipboard;
  ImportViewModel model{holders.profiles(), holders.locale(), [this] { return clipboard; }, kCloseDelay};
  int closes = 0;
};

TEST_F(ImportTest, TypedTextIsTrimmedAndImportedOrRefused) {
  const struct {
    const char* name;
    QString field;
    bool message;
    bool success;
  } cases[] = {
      {"empty", QString(), false, false},
      {"blanks only", QStringLiteral("  \n\t "), false, false},
      {"not valid", kInvalidLink, true, false},
      {"not a link", QStringLiteral("hello"), true, false},
      {"valid with blanks and a line break", QStringLiteral("  ") + kValidLink + QStringLiteral(" \n"), true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    model.opened();
    model.setText(c.field);
    QCoro::waitFor(model.importText());
    EXPECT_EQ(model.hasMessage(), c.message);
    if (!c.message) continue;
    EXPECT_EQ(model.isSuccess(), c.success);
    EXPECT_EQ(model.message(), text(c.success ? "importSuccess" : "invalidLink"));
    EXPECT_EQ(model.messageColor(), c.success ? QColor(0x10B981) : QColor(0xDC2626));
    EXPECT_EQ(imported(), c.success);
    // A refused link stays in the field for correcting.
    EXPECT_EQ(model.text(), c.field);
  }
}

TEST_F(ImportTest, AnEmptyFieldKeepsTheEarlierMessage) {
  model.setText(kInvalidLink);
  QCoro::waitFor(model.importText());
  model.setText(QStringLiteral("   "));
  QCoro::waitFor(model.importText());
  EXPECT_EQ(model.message(), text("invalidLink"));
}

TEST_F(ImportTest, ASuccessClosesTheDialogAfterTheDelayOnlyIfStillOpen) {
  model.setText(kValidLink);
  QElapsedTimer elapsed;
  elapsed.start();
  QCoro::waitFor(model.importText());
  EXPECT_EQ(closes, 1);
  EXPECT_GE(elapsed.elapsed(), kCloseDelay.count());

  // Closed by hand during the wait: nothing more. Opened again meanwhile: that opening stays.
  for (const bool reopen : {false, true}) {
    SCOPED_TRACE(reopen ? "reopened" : "closed");
    closes = 0;
    model.opened();
    model.setText(kValidLink);
    auto importing = model.importText();
    model.closed();
    if (reopen) model.opened();
    QCoro::waitFor(std::move(importing));
    EXPECT_EQ(closes, 0);
    if (!reopen) continue;
    // Each opening starts empty, and the earlier one's import leaves it so.
    EXPECT_FALSE(model.hasMessage());
    EXPECT_TRUE(model.text().isEmpty());
  }
}

TEST_F(ImportTest, ASecondPressDuringTheWaitImportsAgainAndTheDialogClosesOnce) {
  model.setText(kValidLink);
  auto first = model.importText();
  auto second = model.importText();
  QCoro::waitFor(std::move(first));
  QCoro::waitFor(std::move(second));
  EXPECT_EQ(closes, 1);
}

TEST_F(ImportTest, TheClipboardFillsTheFieldOrSaysItIsEmpty) {
  const struct {
    const char* name;
    std::optional<QString> clipboard;
    QString field;  // afterwards
    const char* message;
  } cases[] = {
      {"no text", std::nullopt, QStringLiteral("typed"), "noClipboard"},
      {"empty text", QString(), QStringLiteral("typed"), "noClipboard"},
      {"blanks only", QStringLiteral(" \n "), QStringLiteral(" \n "), nullptr},
      {"not valid", kInvalidLink, kInvalidLink, "invalidLink"},
      {"valid", kValidLink, kValidLink, "importSuccess"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    model.opened();
    model.setText(QStringLiteral("typed"));
    clipboard = c.clipboard;
    QCoro::waitFor(model.importClipboard());
    EXPECT_EQ(model.hasMessage(), c.message != nullptr);
    if (c.message) {
      EXPECT_EQ(model.message(), text(c.message));
    }
    // After a success the dialog has closed, and its field with it.
    if (!model.isSuccess()) {
      EXPECT_EQ(model.text(), c.field);
    }
  }
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(imported());
}

TEST_F(ImportTest, TheMessageKeepsTheLanguageOfThePress) {
  QCoro::waitFor(holders.locale().setLocale(QStringLiteral("en")));
  model.setText(kInvalidLink);
  QCoro::waitFor(model.importText());
  QCoro::waitFor(holders.locale().setLocale(QStringLiteral("zh")));
  EXPECT_EQ(model.message(), "Invalid VLESS link");

  clipboard.reset();
  QCoro::waitFor(model.importClipboard());
  EXPECT_EQ(model.message(), t(QStringLiteral("noClipboard"), QStringLiteral("zh")));
}

TEST_F(ImportTest, AStoreThatCannotWriteShowsTheCauseAndKeepsTheLink) {
  // A folder where the store's file should be: nothing can be written there.
  ASSERT_TRUE(QDir().mkpath(holders.storeFile()));
  model.setText(kValidLink);
  QCoro::waitFor(model.importText());
  EXPECT_FALSE(model.isSuccess());
  EXPECT_EQ(model.messageColor(), QColor(0xDC2626));
  EXPECT_TRUE(model.message().startsWith("Could not save the profile: cannot write ")) << model.message().toStdString();
  EXPECT_EQ(model.text(), kValidLink);
  EXPECT_FALSE(imported());
  QTest::qWait(int(2 * kCloseDelay.count()));
  EXPECT_EQ(closes, 0);
}

}  // namespace
