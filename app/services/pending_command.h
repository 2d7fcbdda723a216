#pragma once

#include <QTimer>
#include <chrono>
#include <coroutine>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>

#include "services/failure.h"

// A command sent to the daemon, waiting for whichever comes first: its response, a failure, or
// the end of its time. The first outcome wins; later ones are ignored.
//
// The waiting coroutine is always resumed from a call posted to the event loop when the outcome
// is set, never from inside the code that sets it. Events are posted the same way, so a caller
// sees its response only after the events that arrived before it have reached their listeners.
class PendingCommand : public std::enable_shared_from_this<PendingCommand> {
 public:
  class Awaiter {
   public:
    explicit Awaiter(std::shared_ptr<PendingCommand> command) : m_command(std::move(command)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter);
    void await_resume() const noexcept {}

   private:
    std::shared_ptr<PendingCommand> m_command;
  };

  PendingCommand();
  PendingCommand(const PendingCommand&) = delete;
  PendingCommand& operator=(const PendingCommand&) = delete;

  void resolve(nlohmann::ordered_json response);
  void fail(Failure failure);

  // Starts the clock and waits for the outcome; after `timeout` the command fails with `onTimeout`.
  Awaiter wait(std::chrono::milliseconds timeout, Failure onTimeout);

  // After the wait: the response, or the failure thrown.
  nlohmann::ordered_json take();

 private:
  void settle(std::variant<nlohmann::ordered_json, Failure> outcome);
  void postResume();

  QTimer m_timer;
  std::optional<Failure> m_onTimeout;
  std::optional<std::variant<nlohmann::ordered_json, Failure>> m_outcome;
  std::coroutine_handle<> m_waiter;
};
