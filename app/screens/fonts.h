#pragma once

#include <QString>

namespace fonts {

// Loads the icon font from the module's resources; call once before the first window. The
// family's name, or an empty text when the font could not be loaded.
QString loadIconFont();
// The family that the last loadIconFont() registered.
QString iconFamily();

// The face for the texts shown for `languageCode`: English in the platform's UI font, Chinese in a
// Simplified Chinese face, everything else (which shows the Japanese texts) in a Japanese one.
QString familyFor(const QString& languageCode);

}  // namespace fonts
