#include "services/daemon_message.h"

#include "services/json_bounds.h"

using nlohmann::ordered_json;

namespace {

DaemonMessage unusable(QString problem) {
  DaemonMessage message;
  message.kind = DaemonMessage::Kind::Unusable;
  message.problem = std::move(problem);
  return message;
}

}  // namespace

DaemonMessage readDaemonLine(const QString& line) {
  if (line.isEmpty()) return {};
  const std::string text = line.toStdString();
  if (QString problem = jsonBoundsProblem(text); !problem.isEmpty()) return unusable(std::move(problem));

  DaemonMessage message;
  try {
    message.object = ordered_json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    return unusable(QString::fromUtf8(e.what()));
  }
  const ordered_json& object = message.object;
  if (!object.is_object()) return unusable(QStringLiteral("expected a JSON object, got ") + object.type_name());

  const auto type = object.find("type");
  if (type != object.end() && !type->is_null() && !type->is_string())
    return unusable(QStringLiteral("\"type\" is not a string"));
  if (type == object.end() || *type != "response") {
    message.kind = DaemonMessage::Kind::Event;
    return message;
  }
  const auto id = object.find("id");
  if (id != object.end() && !id->is_null()) {
    if (!id->is_string()) return unusable(QStringLiteral("\"id\" is not a string"));
    message.id = id->get<std::string>();
  }
  message.kind = DaemonMessage::Kind::Response;
  return message;
}

std::optional<QString> daemonText(const ordered_json& message, const char* key) {
  const auto value = message.find(key);
  if (value == message.end() || !value->is_string()) return std::nullopt;
  return QString::fromStdString(value->get<std::string>());
}

QString connectError(const ordered_json& response) {
  const std::optional<QString> error = daemonText(response, "error");
  return error && !error->isEmpty() ? *error : QStringLiteral("Connection failed");
}
