#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
  int stderrFd = -1;    // likewise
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
  if (options.stderrFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, options.stderrFd, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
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
                           const std::string& workDir, std::shared_ptr<ChildProcess>& started,
                           std::function<void()> onExit) {
  pid_t pid = 0;
  if (Status err = spawn(path, args, {.workDir = workDir}, pid)) return err;

  auto state = std::make_shared<ExitState>();
  std::thread reaper;
  try {
    // Waits without collecting first, so that Kill, which holds the same lock, never signals a pid
    // that has already been collected.
    reaper = std::thread([pid, state, onExit = std::move(onExit)] {
      platform::waitUntilEnded(pid);
      {
        std::lock_guard lock(state->mu);
        ::waitpid(pid, nullptr, 0);
        state->reaped = true;
      }
      if (onExit) onExit();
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

namespace {

// Reads what is ready on `fd` into `text`, keeping at most kMaxCommandOutput bytes; false at its end.
bool drain(int fd, std::string& text) {
  char buf[4096];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  if (n < 0) return errno == EINTR || errno == EAGAIN;
  if (n == 0) return false;
  text.append(buf, std::min(static_cast<size_t>(n), kMaxCommandOutput - std::min(kMaxCommandOutput, text.size())));
  return true;
}

std::string trimmed(const std::string& text) {
  const auto end = text.find_last_not_of(" \t\r\n");
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

}  // namespace

Status runCmdCapture(const std::string& name, const std::vector<std::string>& args,
                     std::chrono::seconds timeout, CommandResult& result) {
  int outFds[2];
  if (platform::openPipe(outFds) != 0) return Error::wrap("pipe: ", Error::fromErrno(errno));
  UniqueFd outRead(outFds[0]);
  UniqueFd outWrite(outFds[1]);
  int errFds[2];
  if (platform::openPipe(errFds) != 0) return Error::wrap("pipe: ", Error::fromErrno(errno));
  UniqueFd errRead(errFds[0]);
  UniqueFd errWrite(errFds[1]);
  pid_t pid = 0;
  if (Status err = spawn(name, args, {.searchPath = true, .stdoutFd = outWrite.get(), .stderrFd = errWrite.get()},
                         pid)) {
    return err;
  }
  outWrite.reset();
  errWrite.reset();

  CommandResult out;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool outOpen = true, errOpen = true, timedOut = false;
  while (outOpen || errOpen) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd fds[2] = {{outOpen ? outRead.get() : -1, POLLIN, 0}, {errOpen ? errRead.get() : -1, POLLIN, 0}};
    const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    if (fds[0].revents != 0) outOpen = drain(outRead.get(), out.output);
    if (fds[1].revents != 0) errOpen = drain(errRead.get(), out.errors);
  }
  // A program that has not closed its outputs by the deadline is taken to hang.
  if (timedOut) ::kill(pid, SIGKILL);
  int exitStatus = 0;
  Status err = waitForExitStatus(pid, exitStatus);
  if (timedOut) return Error("timed out after " + std::to_string(timeout.count()) + "s");
  if (err) return err;
  out.exitStatus = exitStatus;
  result = std::move(out);
  return std::nullopt;
}

Status commandFailure(const CommandResult& result) {
  const std::string errors = trimmed(result.errors);
  if (result.exitStatus == 0 && errors.empty()) return std::nullopt;
  if (result.exitStatus == 0) return Error(errors);
  const std::string status = "exit status " + std::to_string(result.exitStatus);
  return Error(errors.empty() ? status : status + ": " + errors);
}

}  // namespace ostrivel
