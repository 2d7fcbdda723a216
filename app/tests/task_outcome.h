#pragma once

#include <QCoroTask>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "services/failure.h"

// The end of a command as a test sees it: the response, or the failure's text. QCoro::waitFor
// never returns for a task that throws, so tests wait for this instead.
struct CommandOutcome {
  std::optional<nlohmann::ordered_json> response;
  QString failure;
};

inline QCoro::Task<CommandOutcome> outcomeOf(QCoro::Task<nlohmann::ordered_json> task) {
  try {
    // Named first: g++ 12 miscompiles a co_await inside a braced initializer.
    auto response = co_await std::move(task);
    co_return CommandOutcome{std::move(response), {}};
  } catch (const Failure& failure) {
    co_return CommandOutcome{std::nullopt, failure.text()};
  }
}

inline CommandOutcome finish(QCoro::Task<nlohmann::ordered_json> task) {
  return QCoro::waitFor(outcomeOf(std::move(task)));
}
