#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace fonts {

// The icon font's family, loaded from the module's resources on first use (the first icon drawn,
// not the first window, which shows none); an empty text when the font could not be loaded.
QString iconFamily();

// The faces for the texts shown for `languageCode`, in the order they are tried for each
// character: the platform's UI face first, so Latin letters and digits keep one shape in every
// language, then the CJK face of the language (Simplified Chinese for "zh", Japanese for every
// other code, since those show the Japanese texts).
QStringList familiesFor(const QString& languageCode);
// A font that names only those faces, so every other attribute still comes from the style.
QFont fontFor(const QString& languageCode);

}  // namespace fonts
