/*
 * A fixed table pairs each icon name with one UTF-16 codepoint of the icon font, and glyph() turns
 * a name into a one-character string by scanning that table; all() exposes the whole table and
 * family() names the font to draw it in.
 */
#include "screens/icons.h"

#include <array>

#include "screens/fonts.h"

namespace {

// Each codepoint fits in a single char16_t, so a glyph is always exactly one QChar; if two entries
// shared a name, glyph() would return the earlier one.
constexpr std::array kIcons{
      Icons::Entry{u"bolt", 0xEA0B},  // bolt
      Icons::Entry{u"speed", 0xE9E4},  // speed
      Icons::Entry{u"lockOpen", 0xE898},  // lock_open
      Icons::Entry{u"touchApp", 0xE913},  // touch_app
      Icons::Entry{u"lightMode", 0xE518},  // light_mode
      Icons::Entry{u"darkMode", 0xE51C},  // dark_mode
      Icons::Entry{u"powerSettingsNew", 0xE8AC},  // power_settings_new
      Icons::Entry{u"timer", 0xE425},  // timer
      Icons::Entry{u"warning", 0xE002},  // warning
      Icons::Entry{u"close", 0xE5CD},  // close
      Icons::Entry{u"download", 0xF090},  // download
      Icons::Entry{u"settings", 0xE8B8},  // settings
      Icons::Entry{u"contentPaste", 0xE14F},  // content_paste
      Icons::Entry{u"deleteOutline", 0xE92E},  // delete_outline
      Icons::Entry{u"publicGlobe", 0xE80B},  // public
      Icons::Entry{u"mailOutline", 0xE0E1},  // mail_outline
      Icons::Entry{u"deleteForever", 0xE92B},  // delete_forever
      Icons::Entry{u"errorOutline", 0xE001},  // error_outline
      Icons::Entry{u"lock", 0xE897},  // lock
      Icons::Entry{u"sync", 0xE627},  // sync
      Icons::Entry{u"error", 0xE000},  // error
};

}  // namespace

std::span<const Icons::Entry> Icons::all() { return kIcons; }

// The font family comes from the fonts module, so the icons and the font loading agree on one
// name.
QString Icons::family() { return fonts::iconFamily(); }

// A linear scan by exact, case-sensitive name; with about twenty entries this stays cheap for each
// property read.
QString Icons::glyph(QStringView name) {
  for (const Entry& icon : kIcons) {
    if (icon.name == name) return QString(QChar(icon.codepoint));
  }
  // An unknown name yields an empty string rather than a failure, so a misspelt name draws
  // nothing.
  return {};
}
