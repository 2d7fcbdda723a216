#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform.h"
#include "socket.h"

extern char** environ;

namespace ostrivel {
namespace {

struct SpawnOptions {
  bool searchPath = false;
  std::string workDir;  // empty: the daemon's own
  int stdoutFd = -1;    // -1: the null device
};

Status spawn(const std::string& program, const std::vector<std::string>& args, const SpawnOptions& options,
             pid_t& pid) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (options.stdoutFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, options.stdoutFd, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  if (!options.workDir.empty()) platform::addChdir(&actions, options.workDir.c_str());

  // The daemon blocks SIGINT and SIGTERM for its signal wait and ignores SIGPIPE; children start with
  // neither, or they could not be stopped.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | platform::spawnFlags());

  const int err = options.searchPath
                      ? posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ)
                      : posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return Error::wrap(program + ": ", Error::fromErrno(err));
  return std::nullopt;
}

// Waits for `pid` and gives its exit status; an error when it did not exit normally.
Status waitForExitStatus(pid_t pid, int& exitStatus) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Error::wrap("wait: ", Error::fromErrno(errno));
  }
  if (WIFEXITED(status)) {
    exitStatus = WEXITSTATUS(status);
    return std::nullopt;
  }
  if (WIFSIGNALED(status)) return Error("signal: " + platform::signalText(WTERMSIG(status)));
  return Error("exit status unknown");
}

Status exitError(int exitStatus) {
  if (exitStatus == 0) return std::nullopt;
  return Error("exit status " + std::to_string(exitStatus));
}

}  // namespace

struct ChildProcess::ExitState {
  std::mutex mu;
  bool reaped = false;
};

Status ChildProcess::Start(const std::string& path, const std::vector<std::string>& args,
                           const std::string& workDir, std::shared_ptr<ChildProcess>& started) {
  pid_t pid = 0;
  if (Status err = spawn(path, args, {.workDir = workDir}, pid)) return err;

  auto state = std::make_shared<ExitState>();
  std::thread reaper;
  try {
    // Waits without collecting first, so that Kill, which holds the same lock, never signals a pid
    // that has already been collected.
    reaper = std::thread([pid, state] {
      platform::waitUntilEnded(pid);
      std::lock_guard lock(state->mu);
      ::waitpid(pid, nullptr, 0);
      state->reaped = true;
    });
  } catch (const std::system_error& e) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return Error(std::string("reaper: ") + e.what());
  }
  started.reset(new ChildProcess(pid, std::move(state), std::move(reaper)));
  return std::nullopt;
}

ChildProcess::~ChildProcess() {
  Kill();
  reaper_.join();
}

void ChildProcess::Kill() {
  std::lock_guard lock(state_->mu);
  if (!state_->reaped) ::kill(pid_, SIGKILL);
}

bool ChildProcess::exited() const {
  std::lock_guard lock(state_->mu);
  return state_->reaped;
}

Status runCmd(const std::string& name, const std::vector<std::string>& args) {
  pid_t pid = 0;
  if (Status err = spawn(name, args, {.searchPath = true}, pid)) return err;
  int exitStatus = 0;
  if (Status err = waitForExitStatus(pid, exitStatus)) return err;
  return exitError(exitStatus);
}

Status runCmdOutput(const std::string& name, const std::vector<std::string>& args, std::string& output) {
  int exitStatus = 0;
  if (Status err = runCmdExitStatus(name, args, output, exitStatus)) return err;
  return exitError(exitStatus);
}

Status runCmdExitStatus(const std::string& name, const std::vector<std::string>& args, std::string& output,
                        int& exitStatus) {
  int fds[2];
  if (platform::openPipe(fds) != 0) return Error::wrap("pipe: ", Error::fromErrno(errno));
  UniqueFd readEnd(fds[0]);
  UniqueFd writeEnd(fds[1]);
  pid_t pid = 0;
  if (Status err = spawn(name, args, {.searchPath = true, .stdoutFd = writeEnd.get()}, pid)) return err;
  writeEnd.reset();
  char buf[4096];
  while (true) {
    const ssize_t n = ::read(readEnd.get(), buf, sizeof buf);
    if (n > 0) {
      output.append(buf, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  return waitForExitStatus(pid, exitStatus);
}

}  // namespace ostrivel
