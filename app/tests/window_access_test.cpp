// The real window without a mouse: Tab through the home screen in reading order, Space and Return
// press, Escape closes the dialogs and the focus comes back; and what a screen reader hears, in
// each language: names, the selected language, the error as an alert, no name twice. (The
// offscreen platform has no bridge to send the alert event through; the role is what is checked.)
#include <QAccessible>
#include <QtQml/QQmlExtensionPlugin>

#include "screens/object_names.h"
#include "window_fixture.h"

// Imports the statically linked QML plugin so the window's module can be loaded.
Q_IMPORT_QML_PLUGIN(OstrivelPlugin)

namespace {

using namespace window_test;
using N = ObjectNames;

// The nearest named item at or above the keyboard focus.
QString focused(QQuickWindow& window) {
  // Walks up from the focused item to the first one with an object name; an empty string when none
  // is named.
  for (QQuickItem* item = window.activeFocusItem(); item; item = item->parentItem()) {
    if (!item->objectName().isEmpty()) return item->objectName();
    // A popup's content item is unnamed, so focus on an unnamed part of a popup reports the name
    // of its QObject parent, the popup.
    if (item->inherits("QQuickPopupItem") && item->parent()) return item->parent()->objectName();
  }
  return {};
}

QStringList tabOrder(QQuickWindow& window, int presses) {
  // Presses Tab the given number of times and records where the focus is after each press.
  QStringList order;
  for (int i = 0; i < presses; ++i) {
    QTest::keyClick(&window, Qt::Key_Tab);
    order << focused(window);
  }
  return order;
}

TEST_F(WindowTest, TabReachesEveryControlInReadingOrderAndKeysPressThem) {
  start(Page::home, "ja");
  importProfile(kAddressLink);
  publish(VpnStatus::disconnected, QStringLiteral("Exception: start xray: exec format error"));
  settle();
  // Nine entries: the ninth Tab wraps back to the theme switch, so the order is a closed loop.
  const QStringList expected{N::themeSwitch(),      N::langJa(),      N::langEn(),        N::langZh(),
                             N::connectionButton(), N::errorClose(),  N::importButton(),  N::settingsButton(),
                             N::themeSwitch()};
  EXPECT_EQ(tabOrder(window(), int(expected.size())), expected);

  // Return presses a language button.
  QTest::keyClick(&window(), Qt::Key_Tab);
  // Focus is back on the theme switch; two Tabs pass the Japanese button and reach the English
  // one.
  QTest::keyClick(&window(), Qt::Key_Tab);
  ASSERT_EQ(focused(window()), N::langEn());
  QTest::keyClick(&window(), Qt::Key_Return);
  // Return on a language button switches the home screen's language.
  EXPECT_TRUE(QTest::qWaitFor([&] { return scope->home()->languageCode() == QStringLiteral("en"); }, 2000));

  // Space presses the round button: a connect, which fails here without a daemon and says so.
  scope->home()->clearError();
  // Two Tabs from the English button pass the Chinese one and reach the round button.
  QTest::keyClick(&window(), Qt::Key_Tab);
  QTest::keyClick(&window(), Qt::Key_Tab);
  ASSERT_EQ(focused(window()), N::connectionButton());
  QTest::keyClick(&window(), Qt::Key_Space);
  // No daemon runs in this test, so the connect fails and the error shows again.
  EXPECT_TRUE(QTest::qWaitFor([&] { return scope->home()->showError(); }, 5000));
}

TEST_F(WindowTest, DialogsTakeTheFocusAndEscapeGivesItBack) {
  start(Page::home, "en");
  importProfile();
  settle();
  struct Case {
    QString opener, dialog, inside;
  };
  for (const Case& c : {Case{N::importButton(), N::importDialog(), N::importField()},
                        Case{N::settingsButton(), N::settingsPanel(), N::deleteEntry()}}) {
    SCOPED_TRACE(c.dialog.toStdString());
    // Focus with the Tab reason, so the opener shows visual focus when it gets the focus back.
    shown(c.opener)->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&window(), Qt::Key_Return);
    QQuickItem* dialog = item(c.dialog);
    // The named item's parent is the popup, which carries the opened and visible properties.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->parent()->property("opened").toBool(); }, 5000));
    // Opening moves the focus into the dialog, onto its first control.
    EXPECT_EQ(focused(window()), c.inside);
    QTest::keyClick(&window(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->parent()->property("visible").toBool(); }, 5000));
    // Escape closes the dialog and returns the focus to the button that opened it.
    EXPECT_EQ(focused(window()), c.opener);
    EXPECT_TRUE(shown(c.opener)->property("visualFocus").toBool());
  }
}

// ---------------------------------------------------------------------------------------------
// What a screen reader hears. The platform's bridge reads these same interfaces.

class ScreenReader : public WindowTest {
 protected:
  // Accessibility is on for each screen-reader test; stop() runs before it is turned off, so the
  // window is taken down while it is still on.
  ScreenReader() { QAccessible::setActive(true); }
  ~ScreenReader() override {
    stop();
    QAccessible::setActive(false);
  }
  static QAccessibleInterface* of(QQuickItem* item) { return item ? QAccessible::queryAccessibleInterface(item) : nullptr; }
  static QString name(QQuickItem* item) {
    QAccessibleInterface* iface = of(item);
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<none>");
  }
};

bool isControl(QAccessible::Role role) {
  // The roles counted as controls by namesTwice.
  return role == QAccessible::Button || role == QAccessible::CheckBox || role == QAccessible::RadioButton ||
         role == QAccessible::ListItem || role == QAccessible::MenuItem;
}

// Collects, below `node`, every named control whose name is also the name of something inside it.
void namesTwice(QAccessibleInterface* node, QStringList& out) {
  if (!node) return;
  // Only a control's name is searched for; other nodes add nothing of their own, but their
  // children are still visited below.
  const QString own = isControl(node->role()) ? node->text(QAccessible::Name) : QString();
  // Searches all descendants, not only direct children; each match adds the name once more.
  std::function<void(QAccessibleInterface*)> below = [&](QAccessibleInterface* child) {
    for (int i = 0; i < child->childCount(); ++i) {
      QAccessibleInterface* grandChild = child->child(i);
      if (!grandChild) continue;
      if (grandChild->text(QAccessible::Name) == own) out << own;
      below(grandChild);
    }
  };
  // An unnamed control is skipped, since every unnamed descendant would match it.
  if (!own.isEmpty()) below(node);
  for (int i = 0; i < node->childCount(); ++i) namesTwice(node->child(i), out);
}

TEST_F(ScreenReader, ControlsAreNamedInTheLanguageAndTheSelectedLanguageIsChecked) {
  struct Case {
    const char* language;
    const char* disconnect;
    const char* close;
    const char* light;
    const char* busy;
    QString checked;
  };
  const Case cases[] = {
      {"ja", "切断", "閉じる", "ライトモード", "処理中", N::langJa()},
      {"en", "Disconnect", "Close", "Light", "Busy", N::langEn()},
      {"zh", "断开", "关闭", "浅色模式", "处理中", N::langZh()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    // Each language starts the window afresh, in dark theme so the theme switch offers light.
    start(Page::home, c.language, "dark");
    importProfile();
    // Connecting with an error: the round button offers to disconnect, the spinner reads busy and
    // the banner shows.
    publish(VpnStatus::connecting, QStringLiteral("Exception: start xray: exec format error"));
    settle();
    EXPECT_EQ(name(shown(N::connectionButton())), QString::fromUtf8(c.disconnect));
    EXPECT_EQ(name(shown(N::errorClose())), QString::fromUtf8(c.close));
    EXPECT_EQ(name(shown(N::themeSwitch())), QString::fromUtf8(c.light));
    EXPECT_EQ(name(item(N::gateSpinner())), QString::fromUtf8(c.busy));
    const std::pair<QString, const char*> languages[] = {
        {N::langJa(), "日本語"}, {N::langEn(), "English"}, {N::langZh(), "中文"}};
    for (const auto& [button, languageName] : languages) {
      QAccessibleInterface* iface = of(shown(button));
      ASSERT_TRUE(iface);
      EXPECT_EQ(iface->text(QAccessible::Name), QString::fromUtf8(languageName));
      EXPECT_TRUE(iface->state().checkable);
      // Each language button is checkable, and only the current language's is checked.
      EXPECT_EQ(bool(iface->state().checked), button == c.checked) << button.toStdString();
    }
    // An alert: screen readers read it out when it shows.
    QAccessibleInterface* banner = of(shown(N::errorBanner()));
    ASSERT_TRUE(banner);
    // The offscreen platform cannot send the alert event, so the role is what is checked.
    EXPECT_EQ(banner->role(), QAccessible::AlertMessage);
    EXPECT_EQ(banner->text(QAccessible::Name), QStringLiteral("Exception: start xray: exec format error"));
    ASSERT_TRUE(openDialog(N::importDialog()));
    EXPECT_EQ(name(shown(N::importClose())), QString::fromUtf8(c.close));
  }
}

TEST_F(ScreenReader, NoControlCarriesItsNameTwice) {
  start(Page::home, "en");
  importProfile();
  publish(VpnStatus::disconnected, QStringLiteral("Exception: start xray: exec format error"));
  settle();
  QStringList twice;
  // The whole window first, then each open dialog on its own.
  namesTwice(QAccessible::queryAccessibleInterface(&window()), twice);
  EXPECT_TRUE(twice.isEmpty()) << twice.join(QStringLiteral(", ")).toStdString();
  for (const QString& dialog : {N::importDialog(), N::settingsPanel()}) {
    ASSERT_TRUE(openDialog(dialog));
    twice.clear();
    namesTwice(of(shown(dialog)), twice);
    EXPECT_TRUE(twice.isEmpty()) << dialog.toStdString() << ": " << twice.join(QStringLiteral(", ")).toStdString();
    // Closed through the popup's close method and waited for, so the next dialog opens alone.
    QMetaObject::invokeMethod(item(dialog)->parent(), "close");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !item(dialog)->parent()->property("visible").toBool(); }, 5000));
  }
}

TEST_F(ScreenReader, TheLeakProtectionSwitchIsReachedByTabNamedInTheLanguageAndSpaceTurnsItOff) {
  start(Page::home, "zh");
  importProfile();
  settle();
  ASSERT_TRUE(openDialog(N::settingsPanel()));
  ASSERT_EQ(focused(window()), N::deleteEntry());
  QTest::keyClick(&window(), Qt::Key_Tab);
  // In the settings panel, Tab leads from the delete entry to the switch.
  ASSERT_EQ(focused(window()), N::leakProtectionSwitch());
  QQuickItem* toggle = shown(N::leakProtectionSwitch());
  EXPECT_EQ(name(toggle), QStringLiteral("防泄漏保护"));
  // The switch starts on; Space turns off both the setting and the checked state a screen reader
  // hears.
  EXPECT_TRUE(of(toggle)->state().checked);
  QTest::keyClick(&window(), Qt::Key_Space);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !scope->settings()->leakProtection(); }, 2000));
  EXPECT_FALSE(of(toggle)->state().checked);
}

}  // namespace
