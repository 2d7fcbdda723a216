#pragma once

#include <QString>

// `text` made safe to write into a log that is read in a terminal or a viewer: every C0 control,
// DEL, C1 control, U+2028, U+2029 and bidirectional control (U+061C, U+200E, U+200F,
// U+202A-U+202E, U+2066-U+2069) is written as its escape "\u001b" (four lower-case hex digits), so
// text from outside can neither steer the terminal nor break or reorder the line it is on.
QString inertText(const QString& text);

// Writes `line` as one line of the app's debug log, made inert first.
void appLog(const QString& line);
