#include <QDir>
#include <QFile>
#include <nlohmann/json.hpp>

#include "platform/daemon_owner.h"

// The simulated launchd keeps each job it started in $OSTRIVEL_SIM_STATE/launchd/<label>.json,
// with the uid it runs as.
std::optional<uid_t> platformDaemonOwner() {
  const QString state = qEnvironmentVariable("OSTRIVEL_SIM_STATE");
  if (state.isEmpty()) return std::nullopt;
  QFile job(QDir(state).filePath(QStringLiteral("launchd/com.ostrivel.daemon.json")));
  if (!job.open(QIODevice::ReadOnly)) return std::nullopt;
  const auto entry = nlohmann::json::parse(job.readAll().toStdString(), nullptr, false);
  if (!entry.is_object()) return std::nullopt;
  const auto uid = entry.find("uid");
  if (uid == entry.end() || !uid->is_number_unsigned()) return std::nullopt;
  return static_cast<uid_t>(uid->get<unsigned long>());
}
