#pragma once

#include <QString>
#include <QStringList>

// The app core logs its steps on Qt's debug log ("[IPC] Connect failed: ...", "[Installer] Install
// error: ..."). In ostrivelctl those lines would mix with the answers, so they are kept instead, and a
// command shows the ones that explain its failure. Warnings and worse still go to standard error.
namespace core_log {

// Takes over Qt's message handler for the rest of the process.
void capture();
// Every kept line, oldest first.
const QStringList& lines();
// The text after `prefix` of the newest kept line that starts with it; empty when there is none.
QString lastAfter(const QString& prefix);

}  // namespace core_log
