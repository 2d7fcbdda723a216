#include "core/theme/app_theme.h"

#include <QMetaProperty>

namespace {

QColor rgb(QRgb value) { return QColor::fromRgb(value); }

const QColor kViolet = rgb(0x7C3AED);
const QColor kLightViolet = rgb(0xA78BFA);
const QColor kRed = rgb(0xDC2626);
const QColor kWhite = Qt::white;
const QColor kBlack = Qt::black;

// Colours that do not change with the theme.
void setFixedColors(ThemeColors& c) {
  c.primary = kViolet;
  c.onPrimary = kWhite;
  c.secondary = kLightViolet;
  c.onSecondary = kBlack;
  c.error = kRed;
  c.filledButton = kViolet;
  c.onFilledButton = kWhite;
  c.inputFocusBorder = kViolet;
  c.accent = kViolet;
  c.accentLight = kLightViolet;
  c.accentTint = QColor(0x7C, 0x3A, 0xED, 26);  // the accent at 10 %
  c.mutedText = rgb(0x8896AB);
  c.errorText = kRed;
  c.errorBoxBackground = rgb(0xFEF2F2);
  c.errorBoxBorder = rgb(0xFECACA);
  c.statusReady = kViolet;
  c.statusNoProfile = rgb(0x8896AB);
  c.statusBusy = rgb(0xFF9800);
  c.statusConnected = rgb(0x00C853);
  c.messageSuccess = rgb(0x10B981);
  c.messageError = kRed;
  c.barrier = QColor(0, 0, 0, 138);  // black at 54 %
}

ThemeColors lightColors() {
  ThemeColors c;
  setFixedColors(c);
  c.onError = kWhite;
  c.surface = kWhite;
  c.onSurface = rgb(0x1B2438);
  c.outline = rgb(0xE8ECF2);
  c.background = kWhite;
  c.onBackground = kBlack;
  c.pageBackground = rgb(0xFAFBFD);
  c.topBarForeground = rgb(0x1B2438);
  c.card = kWhite;
  c.cardBorder = rgb(0xE8ECF2);
  c.outlinedButtonText = kViolet;
  c.outlinedButtonBorder = rgb(0xE8ECF2);
  c.inputFill = kWhite;
  c.inputBorder = rgb(0xE8ECF2);
  c.inputHint = rgb(0x8896AB);
  c.divider = rgb(0xE8ECF2);
  c.snackBar = rgb(0x0F0A1E);
  c.onSnackBar = kWhite;
  c.mainText = rgb(0x1B2438);
  c.secondaryText = rgb(0x4A5568);
  c.focusRing = kViolet;
  return c;
}

ThemeColors darkColors() {
  ThemeColors c;
  setFixedColors(c);
  c.onError = kBlack;
  c.surface = rgb(0x1E2740);
  c.onSurface = rgb(0xF8FAFF);
  c.outline = rgb(0x2D3748);
  c.background = rgb(0x121212);
  c.onBackground = kWhite;
  c.pageBackground = rgb(0x0A0E1A);
  c.topBarForeground = rgb(0xF8FAFF);
  c.card = rgb(0x1E2740);
  c.cardBorder = rgb(0x2D3748);
  c.outlinedButtonText = kLightViolet;
  c.outlinedButtonBorder = rgb(0x2D3748);
  c.inputFill = rgb(0x1E2740);
  c.inputBorder = rgb(0x2D3748);
  c.inputHint = rgb(0x78909C);
  c.divider = rgb(0x2D3748);
  c.snackBar = rgb(0x1E2740);
  c.onSnackBar = rgb(0xF8FAFF);
  c.mainText = rgb(0xF8FAFF);
  c.secondaryText = rgb(0xB0BEC5);
  // The violet is too dark on the dark page to mark the focus.
  c.focusRing = kLightViolet;
  return c;
}

QColor blendColor(const QColor& from, const QColor& to, qreal progress) {
  auto mix = [progress](float a, float b) { return a + (b - a) * static_cast<float>(progress); };
  return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                          mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

// Walks the gadget's properties, so a colour added to the gadget is blended without more code.
template <class Gadget, class Blend>
void blendProperties(Gadget& out, const Gadget& from, const Gadget& to, Blend blendValue) {
  const QMetaObject& meta = Gadget::staticMetaObject;
  for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
    const QMetaProperty property = meta.property(i);
    property.writeOnGadget(&out, blendValue(property.readOnGadget(&from), property.readOnGadget(&to)));
  }
}

}  // namespace

TextTheme AppTheme::buildTextTheme(bool dark) {
  const QColor main = dark ? rgb(0xF8FAFF) : rgb(0x1B2438);
  const QColor secondary = dark ? rgb(0xB0BEC5) : rgb(0x4A5568);
  auto style = [](int size, int weight, qreal letterSpacing, qreal lineHeight, QColor color) {
    return TextStyle{.size = size, .weight = weight, .letterSpacing = letterSpacing, .lineHeight = lineHeight,
                     .color = color};
  };
  TextTheme text;
  text.displayLarge = style(48, 700, -1.0, 1.2, main);
  text.displayMedium = style(32, 700, -0.5, 1.25, main);
  text.displaySmall = style(28, 600, -0.4, 1.3, main);
  text.headlineLarge = style(24, 600, -0.3, 1.3, main);
  text.headlineMedium = style(20, 600, -0.2, 1.35, main);
  text.titleLarge = style(18, 600, -0.2, 0, main);
  text.titleMedium = style(16, 500, 0, 0, main);
  text.titleSmall = style(14, 500, 0, 0, secondary);
  text.bodyLarge = style(16, 400, 0, 1.7, main);
  text.bodyMedium = style(15, 400, 0, 1.7, secondary);
  text.bodySmall = style(13, 400, 0, 1.6, secondary);
  text.labelLarge = style(15, 600, 0.3, 0, main);
  text.labelSmall = style(12, 500, 0.5, 0, secondary);
  text.topBarTitle = style(18, 600, -0.3, 0, dark ? rgb(0xF8FAFF) : rgb(0x1B2438));
  text.buttonLabel = style(16, 600, -0.2, 0, kWhite);
  text.inputHint = style(15, 400, 0, 0, dark ? rgb(0x78909C) : rgb(0x8896AB));
  text.setupDescription = style(13, 400, 0, 1.5, secondary);
  return text;
}

const AppTheme& AppTheme::light() {
  static const AppTheme theme{.isDark = false, .colors = lightColors(), .text = buildTextTheme(false)};
  return theme;
}

const AppTheme& AppTheme::dark() {
  static const AppTheme theme{.isDark = true, .colors = darkColors(), .text = buildTextTheme(true)};
  return theme;
}

AppTheme AppTheme::blend(const AppTheme& from, const AppTheme& to, qreal progress) {
  AppTheme out = to;
  blendProperties(out.colors, from.colors, to.colors, [progress](const QVariant& a, const QVariant& b) {
    return QVariant(blendColor(a.value<QColor>(), b.value<QColor>(), progress));
  });
  blendProperties(out.text, from.text, to.text, [progress](const QVariant& a, const QVariant& b) {
    TextStyle style = b.value<TextStyle>();
    style.color = blendColor(a.value<TextStyle>().color, style.color, progress);
    return QVariant::fromValue(style);
  });
  return out;
}
