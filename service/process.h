#pragma once

#include <sys/types.h>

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
  // standard streams on the null device.
  static Status Start(const std::string& path, const std::vector<std::string>& args,
                      const std::string& workDir, std::shared_ptr<ChildProcess>& started);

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

}  // namespace ostrivel
