#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "error.h"

namespace ostrivel {

// An outside program that is started and left running. A reaper task collects its exit as soon as it
// ends, so it never lingers as a zombie, and its pid is never signalled once collected (the number may
// belong to another process by then). The handle owns its program and its reaper: dropping the last
// handle ends the program and joins the reaper.
class ChildProcess {
 public:
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts the program at `path` (no search path) with `args` after argv[0], in `workDir`, with its
  // standard streams on the null device. `onExit`, when given, runs on the reaper task once the exit
  // has been collected, whoever ended the program; it must not drop the last handle.
  static Status Start(const std::string& path, const std::vector<std::string>& args,
                      const std::string& workDir, std::shared_ptr<ChildProcess>& started,
                      std::function<void()> onExit = nullptr);

  pid_t pid() const { return pid_; }
  // SIGKILL, unless the program has already ended. Does not wait for it to end.
  void Kill();
  // True once the program has ended and its exit has been collected.
  bool exited() const;

 private:
  struct ExitState;
  ChildProcess(pid_t pid, std::shared_ptr<ExitState> state, std::thread reaper)
      : pid_(pid), state_(std::move(state)), reaper_(std::move(reaper)) {}

  pid_t pid_;
  std::shared_ptr<ExitState> state_;
  std::thread reaper_;
};

// Runs `name`, found through the search path, with `args`, and waits for it. Succeeds when it started and
// exited with status 0; otherwise the error says why ("exit status 1").
Status runCmd(const std::string& name, const std::vector<std::string>& args);

// Like runCmd, and collects the program's standard output in `output`.
Status runCmdOutput(const std::string& name, const std::vector<std::string>& args, std::string& output);

// Like runCmdOutput, but any exit status is an answer, given in `exitStatus`; the error is kept for a
// program that could not be run at all (no descriptors or processes left, not found) or that a signal
// ended.
Status runCmdExitStatus(const std::string& name, const std::vector<std::string>& args, std::string& output,
                        int& exitStatus);

// What a command that ran to its end printed, and its exit status.
struct CommandResult {
  int exitStatus = 0;
  std::string output;  // standard output, at most kMaxCommandOutput bytes
  std::string errors;  // standard error, likewise
};
inline constexpr size_t kMaxCommandOutput = 64 * 1024;

// Runs `name`, found through the search path, with `args`, collecting both outputs, and ends it with
// SIGKILL once `timeout` has passed. The error is for a program that could not be run, that a signal
// ended, or that ran out of time ("timed out after 10s").
Status runCmdCapture(const std::string& name, const std::vector<std::string>& args,
                     std::chrono::seconds timeout, CommandResult& result);

// A finished command judged as macOS tools report failure: route(8) exits 0 when the kernel refuses a
// route and says so only on standard error. So anything on standard error is a failure, whatever the
// exit status; the error carries that text ("route: writing to routing socket: File exists"), after
// "exit status N: " when the status is not 0.
Status commandFailure(const CommandResult& result);

}  // namespace ostrivel
