#pragma once

#include <QString>
#include <QStringList>

// The menu bar item's own texts in Japanese, English and Chinese: the entries that none of the
// main table's texts fit. Looked up like `t`: a language that is not in the table, or a key that a
// language lacks, falls back to Japanese, then to the key itself.
QString statusItemText(const QString& key, const QString& languageCode);

// Every key of this table, in table order.
const QStringList& statusItemTextKeys();
