#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// Every colour a screen draws with. The colour scheme, the component styles and the text colours of
// the two themes, plus the fixed colours the screens name themselves (the same in both themes).
struct ThemeColors {
  Q_GADGET
  QML_VALUE_TYPE(themeColors)
  QML_UNCREATABLE("Read it from Theme.colors")

  // Colour scheme
  Q_PROPERTY(QColor primary MEMBER primary)
  Q_PROPERTY(QColor onPrimary MEMBER onPrimary)
  Q_PROPERTY(QColor secondary MEMBER secondary)
  Q_PROPERTY(QColor onSecondary MEMBER onSecondary)
  Q_PROPERTY(QColor error MEMBER error)
  Q_PROPERTY(QColor onError MEMBER onError)
  Q_PROPERTY(QColor surface MEMBER surface)
  Q_PROPERTY(QColor onSurface MEMBER onSurface)
  Q_PROPERTY(QColor outline MEMBER outline)
  Q_PROPERTY(QColor background MEMBER background)
  Q_PROPERTY(QColor onBackground MEMBER onBackground)
  // Component styles
  Q_PROPERTY(QColor pageBackground MEMBER pageBackground)
  Q_PROPERTY(QColor topBarForeground MEMBER topBarForeground)
  Q_PROPERTY(QColor card MEMBER card)
  Q_PROPERTY(QColor cardBorder MEMBER cardBorder)
  Q_PROPERTY(QColor filledButton MEMBER filledButton)
  Q_PROPERTY(QColor onFilledButton MEMBER onFilledButton)
  Q_PROPERTY(QColor outlinedButtonText MEMBER outlinedButtonText)
  Q_PROPERTY(QColor outlinedButtonBorder MEMBER outlinedButtonBorder)
  Q_PROPERTY(QColor inputFill MEMBER inputFill)
  Q_PROPERTY(QColor inputBorder MEMBER inputBorder)
  Q_PROPERTY(QColor inputFocusBorder MEMBER inputFocusBorder)
  Q_PROPERTY(QColor inputHint MEMBER inputHint)
  Q_PROPERTY(QColor divider MEMBER divider)
  Q_PROPERTY(QColor snackBar MEMBER snackBar)
  Q_PROPERTY(QColor onSnackBar MEMBER onSnackBar)
  // Text
  Q_PROPERTY(QColor mainText MEMBER mainText)
  Q_PROPERTY(QColor secondaryText MEMBER secondaryText)
  // Fixed colours of the screens
  Q_PROPERTY(QColor accent MEMBER accent)
  Q_PROPERTY(QColor accentLight MEMBER accentLight)
  Q_PROPERTY(QColor accentTint MEMBER accentTint)
  Q_PROPERTY(QColor mutedText MEMBER mutedText)
  Q_PROPERTY(QColor errorText MEMBER errorText)
  Q_PROPERTY(QColor errorBoxBackground MEMBER errorBoxBackground)
  Q_PROPERTY(QColor errorBoxBorder MEMBER errorBoxBorder)
  // The connection status: ready to connect, no profile, under way (either direction), connected
  Q_PROPERTY(QColor statusReady MEMBER statusReady)
  Q_PROPERTY(QColor statusNoProfile MEMBER statusNoProfile)
  Q_PROPERTY(QColor statusBusy MEMBER statusBusy)
  Q_PROPERTY(QColor statusConnected MEMBER statusConnected)
  // The outcome messages of the import dialog
  Q_PROPERTY(QColor messageSuccess MEMBER messageSuccess)
  Q_PROPERTY(QColor messageError MEMBER messageError)
  // The keyboard focus ring, and the dimmed area behind a dialog
  Q_PROPERTY(QColor focusRing MEMBER focusRing)
  Q_PROPERTY(QColor barrier MEMBER barrier)

 public:
  QColor primary, onPrimary, secondary, onSecondary, error, onError, surface, onSurface, outline,
      background, onBackground;
  QColor pageBackground, topBarForeground, card, cardBorder, filledButton, onFilledButton,
      outlinedButtonText, outlinedButtonBorder, inputFill, inputBorder, inputFocusBorder, inputHint,
      divider, snackBar, onSnackBar;
  QColor mainText, secondaryText;
  QColor accent, accentLight, accentTint, mutedText, errorText, errorBoxBackground, errorBoxBorder;
  QColor statusReady, statusNoProfile, statusBusy, statusConnected, messageSuccess, messageError;
  QColor focusRing, barrier;

  bool operator==(const ThemeColors&) const = default;
};

// One text role: size in logical pixels, weight 100-900, letter spacing in pixels, line height as
// a multiple of the size (0 where the toolkit's default applies).
//
// A text draws its line height as `lineHeightMode` and `lineHeightValue`: a style's multiple is of
// its font size, so it is drawn as a fixed height in pixels. The toolkit's proportional mode would
// multiply the font's own line spacing instead, which differs between faces (CJK faces are taller).
struct TextStyle {
  Q_GADGET
  QML_VALUE_TYPE(textStyle)
  QML_UNCREATABLE("Read it from Theme.text")

  Q_PROPERTY(int size MEMBER size)
  Q_PROPERTY(int weight MEMBER weight)
  Q_PROPERTY(qreal letterSpacing MEMBER letterSpacing)
  Q_PROPERTY(qreal lineHeight MEMBER lineHeight)
  Q_PROPERTY(QColor color MEMBER color)
  Q_PROPERTY(int lineHeightMode READ lineHeightMode)
  Q_PROPERTY(qreal lineHeightValue READ lineHeightValue)

 public:
  // The values of Text.lineHeightMode.
  enum LineHeightMode { ProportionalHeight = 0, FixedHeight = 1 };

  int size = 14;
  int weight = 400;
  qreal letterSpacing = 0;
  qreal lineHeight = 0;
  QColor color;

  int lineHeightMode() const { return lineHeight > 0 ? FixedHeight : ProportionalHeight; }
  // Pixels for a fixed height; 1 (the font's own spacing) otherwise.
  qreal lineHeightValue() const { return lineHeight > 0 ? lineHeight * size : 1.0; }

  bool operator==(const TextStyle&) const = default;
};

// The text roles of the theme, and the few component labels that have a style of their own.
struct TextTheme {
  Q_GADGET
  QML_VALUE_TYPE(textTheme)
  QML_UNCREATABLE("Read it from Theme.text")

  Q_PROPERTY(TextStyle displayLarge MEMBER displayLarge)
  Q_PROPERTY(TextStyle displayMedium MEMBER displayMedium)
  Q_PROPERTY(TextStyle displaySmall MEMBER displaySmall)
  Q_PROPERTY(TextStyle headlineLarge MEMBER headlineLarge)
  Q_PROPERTY(TextStyle headlineMedium MEMBER headlineMedium)
  Q_PROPERTY(TextStyle titleLarge MEMBER titleLarge)
  Q_PROPERTY(TextStyle titleMedium MEMBER titleMedium)
  Q_PROPERTY(TextStyle titleSmall MEMBER titleSmall)
  Q_PROPERTY(TextStyle bodyLarge MEMBER bodyLarge)
  Q_PROPERTY(TextStyle bodyMedium MEMBER bodyMedium)
  Q_PROPERTY(TextStyle bodySmall MEMBER bodySmall)
  Q_PROPERTY(TextStyle labelLarge MEMBER labelLarge)
  Q_PROPERTY(TextStyle labelSmall MEMBER labelSmall)
  Q_PROPERTY(TextStyle topBarTitle MEMBER topBarTitle)
  Q_PROPERTY(TextStyle buttonLabel MEMBER buttonLabel)
  Q_PROPERTY(TextStyle inputHint MEMBER inputHint)
  Q_PROPERTY(TextStyle setupDescription MEMBER setupDescription)

 public:
  TextStyle displayLarge, displayMedium, displaySmall, headlineLarge, headlineMedium, titleLarge,
      titleMedium, titleSmall, bodyLarge, bodyMedium, bodySmall, labelLarge, labelSmall;
  TextStyle topBarTitle, buttonLabel, inputHint, setupDescription;

  bool operator==(const TextTheme&) const = default;
};

// The two looks of the app, built once each. Sizes and radii are the same in both and live in
// Theme as constants.
struct AppTheme {
  bool isDark = false;
  ThemeColors colors;
  TextTheme text;

  static const AppTheme& light();
  static const AppTheme& dark();

  // The look `progress` of the way from `from` to `to` (0 to 1): every colour is blended, every
  // other value is taken from `to`.
  static AppTheme blend(const AppTheme& from, const AppTheme& to, qreal progress);

 private:
  static TextTheme buildTextTheme(bool dark);
};

