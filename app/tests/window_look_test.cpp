// How the real window draws: the controls' style and its theme, the link field's hint, line
// heights, one Latin face in every language, and the main action of each screen whole at the
// window's first and smallest size.
#include <QFontInfo>
#include <QQuickStyle>
#include <QtQml/QQmlExtensionPlugin>

#include "screens/object_names.h"
#include "window_fixture.h"

Q_IMPORT_QML_PLUGIN(OstrivelPlugin)

namespace {

using namespace window_test;
using N = ObjectNames;

const char* const kLanguages[] = {"ja", "en", "zh"};

// WCAG's contrast ratio of two opaque colours.
double contrast(const QColor& a, const QColor& b) {
  const auto luminance = [](const QColor& c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(WindowTest, TheStockPartsAreMaterialAndFollowTheMode) {
  start(Page::home, "en", "dark");
  EXPECT_EQ(QQuickStyle::name(), QStringLiteral("Material"));
  // The theme switch's hover and press layer is the style's ripple, in the dark theme's colour
  // (light on dark); it turns dark with the light theme.
  QQuickItem* themeSwitch = shown(N::themeSwitch());
  ASSERT_TRUE(themeSwitch);
  auto* ripple = themeSwitch->property("background").value<QQuickItem*>();
  ASSERT_TRUE(ripple && ripple->inherits("QQuickMaterialRipple"));
  EXPECT_GT(ripple->property("color").value<QColor>().lightnessF(), 0.5);
  scope->home()->toggleTheme();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ripple->property("color").value<QColor>().lightnessF() < 0.5; }, 2000));
}

TEST_F(WindowTest, TheLinkFieldsHintIsTheThemesInputHint) {
  start(Page::home, "en", "dark");
  ASSERT_TRUE(openDialog(N::importDialog()));
  QQuickItem* hint = shown(N::importHint());
  ASSERT_TRUE(hint);
  const QColor color = hint->property("color").value<QColor>();
  EXPECT_EQ(color, QColor(0x78909C));
  EXPECT_EQ(hint->property("font").value<QFont>().pixelSize(), 15);
  // Readable on the field's fill.
  EXPECT_GE(contrast(color, QColor(0x1E2740)), 3.0);
  item(N::importField())->setProperty("text", QStringLiteral("v"));
  EXPECT_FALSE(shown(N::importHint()));
}

TEST_F(WindowTest, LineHeightsArePixelsOfTheFontSizeInEveryLanguage) {
  for (const char* language : kLanguages) {
    SCOPED_TRACE(language);
    start(Page::setup, language);
    QQuickItem* description = shown(N::setupDescription());
    ASSERT_TRUE(description);
    const int lines = description->property("lineCount").toInt();
    // Two paragraphs and the empty line between them: 13 px at 1.5, whatever the face.
    EXPECT_GE(lines, 3);
    EXPECT_NEAR(description->property("contentHeight").toReal(), lines * 19.5, 1.0);
  }
  start(Page::home, "ja");
  QQuickItem* hint = shown(N::hintText());
  ASSERT_TRUE(hint);
  EXPECT_NEAR(hint->property("contentHeight").toReal(), hint->property("lineCount").toInt() * 13 * 1.6, 1.0);
}

// The "Ostrivel" title of the home screen.
QQuickItem* titleIn(QQuickItem* root) {
  for (QQuickItem* child : root->childItems()) {
    if (child->inherits("QQuickText") && child->property("text").toString() == QStringLiteral("Ostrivel"))
      return child;
    if (QQuickItem* found = titleIn(child)) return found;
  }
  return nullptr;
}

TEST_F(WindowTest, LatinTextKeepsOneFaceInEveryLanguage) {
  std::vector<qreal> widths;
  for (const char* language : kLanguages) {
    start(Page::home, language);
    QQuickItem* title = titleIn(shown(N::homeScreen()));
    ASSERT_TRUE(title) << language;
    widths.push_back(title->property("contentWidth").toReal());
  }
  EXPECT_EQ(widths[0], widths[1]);
  EXPECT_EQ(widths[1], widths[2]);
}

struct Size {
  int width, height;
};
const Size kSizes[] = {{380, 600}, {420, 680}};

TEST_F(WindowTest, TheSetupButtonIsWholeWithTheErrorAtBothSizes) {
  for (const Size size : kSizes) {
    for (const char* language : kLanguages) {
      SCOPED_TRACE(std::string(language) + " " + std::to_string(size.width) + "x" + std::to_string(size.height));
      start(Page::setupError, language, "light", {size.width, size.height});
      QQuickItem* button = shown(N::installButton());
      QQuickItem* error = shown(N::errorBox());
      ASSERT_TRUE(button && error);
      EXPECT_TRUE(wholeInWindow(button)) << onScreen(button).bottom();
      EXPECT_TRUE(wholeInWindow(error));
      EXPECT_LE(onScreen(error).bottom(), onScreen(button).top());
    }
  }
}

TEST_F(WindowTest, TheHomeButtonAndTheImportDialogFitAtBothSizes) {
  for (const Size size : kSizes) {
    for (const char* language : kLanguages) {
      SCOPED_TRACE(std::string(language) + " " + std::to_string(size.width) + "x" + std::to_string(size.height));
      start(Page::home, language, "light", {size.width, size.height});
      importProfile();
      publish(VpnStatus::connected, QStringLiteral("Exception: start xray: exec format error"));
      settle();
      QQuickItem* round = shown(N::connectionButton());
      ASSERT_TRUE(round);
      EXPECT_TRUE(wholeInWindow(round));

      ASSERT_TRUE(openDialog(N::importDialog()));
      for (const QString& name : {N::importConfirm(), N::clipboardButton()}) {
        QQuickItem* button = shown(name);
        ASSERT_TRUE(button);
        EXPECT_TRUE(wholeInWindow(button));
        // The label is drawn whole inside the button's frame.
        QQuickItem* label = button->findChild<QQuickItem*>(N::buttonLabel());
        if (!label) continue;
        EXPECT_FALSE(label->property("truncated").toBool());
        const QRectF text = onScreen(label);
        const QRectF frame = onScreen(button);
        EXPECT_GE(text.left(), frame.left() + 4) << name.toStdString();
        EXPECT_LE(text.left() + label->property("contentWidth").toReal(), frame.right() - 4) << name.toStdString();
      }
      // Four lines of link stay clear of the field's border.
      QQuickItem* field = shown(N::importField());
      ASSERT_TRUE(field);
      field->setProperty("text", QStringLiteral("vless://a\nb\nc\nd"));
      settle();
      const qreal bottomPadding = field->property("bottomPadding").toReal();
      const qreal lastLine = field->property("topPadding").toReal() + field->property("contentHeight").toReal();
      EXPECT_GE(bottomPadding, 8);
      EXPECT_LE(lastLine, field->height() - bottomPadding + 0.5);
    }
  }
}

}  // namespace
