// The two themes, the one animation that moves every colour between them, and the icon map.
#include <gtest/gtest.h>

#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QRawFont>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "core/theme/app_theme.h"
#include "providers/theme_mode_notifier.h"
#include "screens/fonts.h"
#include "screens/icons.h"
#include "screens/theme.h"
#include "services/storage_service.h"

namespace {

QColor rgb(QRgb value) { return QColor::fromRgb(value); }

TEST(AppTheme, TheTwoThemesDifferWhereTheTablesSay) {
  const AppTheme& light = AppTheme::light();
  const AppTheme& dark = AppTheme::dark();
  EXPECT_FALSE(light.isDark);
  EXPECT_TRUE(dark.isDark);
  // Shared brand colours.
  EXPECT_EQ(light.colors.primary, rgb(0x7C3AED));
  EXPECT_EQ(dark.colors.primary, rgb(0x7C3AED));
  EXPECT_EQ(dark.colors.onError, rgb(0x000000));
  EXPECT_EQ(light.colors.onError, rgb(0xFFFFFF));
  EXPECT_EQ(light.colors.pageBackground, rgb(0xFAFBFD));
  EXPECT_EQ(dark.colors.pageBackground, rgb(0x0A0E1A));
  EXPECT_EQ(dark.colors.outlinedButtonText, rgb(0xA78BFA));
  EXPECT_EQ(dark.colors.inputHint, rgb(0x78909C));
  EXPECT_EQ(light.text.bodySmall.color, rgb(0x4A5568));
  EXPECT_EQ(dark.text.displayLarge.color, rgb(0xF8FAFF));
  EXPECT_EQ(light.text.displayLarge.size, 48);
  EXPECT_EQ(light.text.labelSmall.letterSpacing, 0.5);
  EXPECT_EQ(light.text.bodyMedium.lineHeight, 1.7);
}

TEST(AppTheme, LineHeightsAreTheStylesMultipleOfItsSizeInPixels) {
  struct Case {
    const char* role;
    qreal pixels;  // 0: the toolkit's default
  };
  const Case cases[] = {
      {"displayLarge", 48 * 1.2}, {"displayMedium", 32 * 1.25}, {"displaySmall", 28 * 1.3},
      {"headlineLarge", 24 * 1.3}, {"headlineMedium", 20 * 1.35}, {"titleLarge", 0},
      {"titleMedium", 0}, {"titleSmall", 0}, {"bodyLarge", 16 * 1.7},
      {"bodyMedium", 15 * 1.7}, {"bodySmall", 13 * 1.6}, {"labelLarge", 0},
      {"labelSmall", 0}, {"setupDescription", 13 * 1.5},
  };
  for (const AppTheme* theme : {&AppTheme::light(), &AppTheme::dark()}) {
    for (const Case& c : cases) {
      const int index = TextTheme::staticMetaObject.indexOfProperty(c.role);
      ASSERT_GE(index, 0) << c.role;
      const auto style = TextTheme::staticMetaObject.property(index).readOnGadget(&theme->text).value<TextStyle>();
      if (c.pixels > 0) {
        EXPECT_EQ(style.lineHeightMode(), TextStyle::FixedHeight) << c.role;
        EXPECT_DOUBLE_EQ(style.lineHeightValue(), c.pixels) << c.role;
      } else {
        // The font's own line spacing.
        EXPECT_EQ(style.lineHeightMode(), TextStyle::ProportionalHeight) << c.role;
        EXPECT_EQ(style.lineHeightValue(), 1.0) << c.role;
      }
    }
  }
}

TEST(AppTheme, StatusAndMessageColoursAreNamedAndTheSameInBothThemes) {
  for (const AppTheme* theme : {&AppTheme::light(), &AppTheme::dark()}) {
    const ThemeColors& c = theme->colors;
    EXPECT_EQ(c.statusReady, rgb(0x7C3AED));
    EXPECT_EQ(c.statusNoProfile, rgb(0x8896AB));
    EXPECT_EQ(c.statusBusy, rgb(0xFF9800));
    EXPECT_EQ(c.statusConnected, rgb(0x00C853));
    EXPECT_EQ(c.messageSuccess, rgb(0x10B981));
    EXPECT_EQ(c.messageError, rgb(0xDC2626));
  }
}

TEST(AppTheme, BlendMovesEveryColourAndNothingElse) {
  const AppTheme& light = AppTheme::light();
  const AppTheme& dark = AppTheme::dark();
  EXPECT_EQ(AppTheme::blend(light, dark, 0).colors.pageBackground, light.colors.pageBackground);
  const AppTheme half = AppTheme::blend(light, dark, 0.5);
  // Halfway between #FAFBFD and #0A0E1A.
  EXPECT_NEAR(half.colors.pageBackground.red(), (0xFA + 0x0A) / 2, 1);
  EXPECT_NEAR(half.colors.pageBackground.blue(), (0xFD + 0x1A) / 2, 1);
  EXPECT_NEAR(half.text.titleLarge.color.green(), (0x24 + 0xFA) / 2, 1);
  EXPECT_EQ(half.text.titleLarge.size, 18);
  // A colour that is the same in both themes stays put.
  EXPECT_EQ(half.colors.primary, rgb(0x7C3AED));
}

class ThemeTest : public testing::Test {
 protected:
  QTemporaryDir dir;
  StorageService storage{dir.filePath(QStringLiteral("prefs.conf"))};
  ThemeModeNotifier mode{storage};
  Theme theme{mode};
};

TEST_F(ThemeTest, AToggleMovesAllColoursTogetherOver200msThenRests) {
  ASSERT_FALSE(theme.dark());
  ASSERT_EQ(theme.colors(), AppTheme::light().colors);
  std::vector<QColor> steps;
  QObject::connect(&theme, &Theme::changed, [&] { steps.push_back(theme.colors().pageBackground); });

  QElapsedTimer clock;
  clock.start();
  QCoro::waitFor(mode.toggle());
  EXPECT_TRUE(theme.dark());
  EXPECT_TRUE(theme.animating());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !theme.animating(); }, 2000));
  EXPECT_GE(clock.elapsed(), 190);
  EXPECT_EQ(theme.colors(), AppTheme::dark().colors);
  EXPECT_EQ(theme.text(), AppTheme::dark().text);
  // Several frames in between, each darker than the one before.
  ASSERT_GE(steps.size(), 4u);
  for (size_t i = 1; i < steps.size(); ++i) EXPECT_LE(steps[i].lightness(), steps[i - 1].lightness());

  // At rest nothing ticks.
  const size_t count = steps.size();
  QTest::qWait(100);
  EXPECT_EQ(steps.size(), count);
}

TEST_F(ThemeTest, AToggleDuringAChangeTurnsBackFromWhereItIs) {
  QCoro::waitFor(mode.toggle());
  QTest::qWait(100);
  const QColor midway = theme.colors().pageBackground;
  ASSERT_NE(midway, AppTheme::light().colors.pageBackground);
  ASSERT_NE(midway, AppTheme::dark().colors.pageBackground);

  QColor first;
  QObject::connect(&theme, &Theme::changed, [&] {
    if (!first.isValid()) first = theme.colors().pageBackground;
  });
  QCoro::waitFor(mode.toggle());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !theme.animating(); }, 2000));
  // No jump back to dark or to light: it starts at the colour it had reached.
  EXPECT_NEAR(first.lightness(), midway.lightness(), 3);
  EXPECT_EQ(theme.colors(), AppTheme::light().colors);
}

TEST(Icons, EveryMappedIconIsAGlyphOfTheLoadedFont) {
  ASSERT_FALSE(fonts::iconFamily().isEmpty());
  QFile file(QStringLiteral(":/Ostrivel/fonts/MaterialIcons-Regular.ttf"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QRawFont font(file.readAll(), 24);
  ASSERT_TRUE(font.isValid());
  QStringList glyphs;
  for (const Icons::Entry& icon : Icons::all()) {
    EXPECT_TRUE(font.supportsCharacter(QChar(icon.codepoint))) << icon.name.toString().toStdString();
    glyphs << QString(QChar(icon.codepoint));
  }
  // One glyph per icon.
  glyphs.removeDuplicates();
  EXPECT_EQ(glyphs.size(), static_cast<qsizetype>(Icons::all().size()));
}

}  // namespace
