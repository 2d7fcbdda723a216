#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace fonts {

// Loads the icon font from the module's resources; call once before the first window. The
// family's name, or an empty text when the font could not be loaded.
QString loadIconFont();
// The family that the last loadIconFont() registered.
QString iconFamily();

// The faces for the texts shown for `languageCode`, in the order they are tried for each
// character: the platform's UI face first, so Latin letters and digits keep one shape in every
// language, then the CJK face of the language (Simplified Chinese for "zh", Japanese for every
// other code, since those show the Japanese texts).
QStringList familiesFor(const QString& languageCode);
// A font that names only those faces, so every other attribute still comes from the style.
QFont fontFor(const QString& languageCode);

}  // namespace fonts
