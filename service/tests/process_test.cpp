// Starting, waiting for and reaping outside programs. Runs only harmless system programs (sh, sleep).
#include "process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace ostrivel {
namespace {

using namespace std::chrono_literals;

template <class F>
bool eventually(F condition) {
  for (int i = 0; i < 500; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// The process state letter from /proc ('Z' for a zombie), or 0 when there is no such process.
char procState(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  const auto close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

TEST(RunCmd, ReportsHowTheProgramEnded) {
  EXPECT_EQ(runCmd("sh", {"-c", "exit 0"}), std::nullopt);
  const Status failed = runCmd("sh", {"-c", "exit 3"});
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->text(), "exit status 3");
  const Status killed = runCmd("sh", {"-c", "kill -KILL $$"});
  ASSERT_TRUE(killed);
  EXPECT_EQ(killed->text(), "signal: Killed");
  const Status missing = runCmd("ostrivel-no-such-program", {});
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->text(), "ostrivel-no-such-program: No such file or directory");
}

TEST(RunCmd, AnyExitStatusIsAnAnswerButAProgramThatCannotRunIsNot) {
  std::string out;
  int exitStatus = -1;
  ASSERT_EQ(runCmdExitStatus("sh", {"-c", "echo 12; exit 3"}, out, exitStatus), std::nullopt);
  EXPECT_EQ(exitStatus, 3);
  EXPECT_EQ(out, "12\n");
  const Status missing = runCmdExitStatus("ostrivel-no-such-program", {}, out, exitStatus);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->text(), "ostrivel-no-such-program: No such file or directory");
  const Status killed = runCmdExitStatus("sh", {"-c", "kill -KILL $$"}, out, exitStatus);
  ASSERT_TRUE(killed);
  EXPECT_EQ(killed->text(), "signal: Killed");
}

TEST(RunCmd, PassesEachArgumentAsIsWithoutAShell) {
  std::string out;
  ASSERT_EQ(runCmdOutput("printf", {"[%s]", "a b", "$(echo x)", ";", ""}, out), std::nullopt);
  EXPECT_EQ(out, "[a b][$(echo x)][;][]");
}

// The signal mask line ("SigBlk:", "SigIgn:") of a /proc status text, as bits.
unsigned long long maskOf(const std::string& status, const std::string& field) {
  const auto at = status.find(field);
  return at == std::string::npos ? ~0ull : std::stoull(status.substr(at + field.size()), nullptr, 16);
}

TEST(RunCmd, ChildrenStartWithNullInputAndDefaultSignals) {
  // The daemon blocks SIGINT and SIGTERM for its signal wait and ignores SIGPIPE.
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGINT);
  sigaddset(&term, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &term, nullptr);
  const auto previous = ::signal(SIGPIPE, SIG_IGN);
  std::string out;
  const Status err = runCmdOutput("sh", {"-c", "cat; cat /proc/self/status"}, out);
  ::signal(SIGPIPE, previous);
  pthread_sigmask(SIG_UNBLOCK, &term, nullptr);
  ASSERT_EQ(err, std::nullopt);
  const auto bit = [](int sig) { return 1ull << (sig - 1); };
  EXPECT_EQ(maskOf(out, "SigBlk:") & (bit(SIGINT) | bit(SIGTERM)), 0u) << out;
  EXPECT_EQ(maskOf(out, "SigIgn:") & (bit(SIGINT) | bit(SIGTERM) | bit(SIGPIPE)), 0u) << out;
}

TEST(ChildProcess, IsReapedWhenItEndsSoNoZombieIsLeft) {
  std::shared_ptr<ChildProcess> child;
  ASSERT_EQ(ChildProcess::Start("/bin/sh", {"-c", "exit 0"}, "/", child), std::nullopt);
  EXPECT_TRUE(eventually([&] { return child->exited(); }));
  EXPECT_EQ(procState(child->pid()), 0);
  child->Kill();  // after the exit was collected: signals nothing
}

TEST(ChildProcess, KillEndsItAndItIsReaped) {
  std::shared_ptr<ChildProcess> child;
  ASSERT_EQ(ChildProcess::Start("/bin/sleep", {"60"}, "/", child), std::nullopt);
  EXPECT_FALSE(child->exited());
  EXPECT_NE(procState(child->pid()), 0);
  child->Kill();
  EXPECT_TRUE(eventually([&] { return child->exited(); }));
  EXPECT_EQ(procState(child->pid()), 0);
}

TEST(ChildProcess, DroppingTheHandleEndsTheProgramAndJoinsItsReaper) {
  std::shared_ptr<ChildProcess> child;
  ASSERT_EQ(ChildProcess::Start("/bin/sleep", {"60"}, "/", child), std::nullopt);
  const pid_t pid = child->pid();
  child.reset();
  // Collected before the handle was gone: no zombie, no running program, no reaper left behind.
  EXPECT_EQ(procState(pid), 0);
}

TEST(ChildProcess, KillEndsAStoppedChildAndItIsReaped) {
  std::shared_ptr<ChildProcess> child;
  ASSERT_EQ(ChildProcess::Start("/bin/sleep", {"60"}, "/", child), std::nullopt);
  ::kill(child->pid(), SIGSTOP);
  // Waits for the stop and leaves its report for the reaper to see, should it look at stops.
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child->pid()), &info, WSTOPPED | WNOWAIT), 0);
  // A stop is not an end: the reaper must neither collect it nor hold up Kill waiting for one.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(child->exited());
  child->Kill();
  EXPECT_TRUE(eventually([&] { return child->exited(); }));
  EXPECT_EQ(procState(child->pid()), 0);
}

TEST(ChildProcess, RunsInTheGivenDirectoryWithTheGivenArguments) {
  const auto dir = std::filesystem::temp_directory_path();
  const auto marker = dir / ("ostrivel-process-test-" + std::to_string(::getpid()));
  std::shared_ptr<ChildProcess> child;
  ASSERT_EQ(ChildProcess::Start("/bin/sh", {"-c", "pwd > \"$0\"", marker.string()}, dir.string(), child),
            std::nullopt);
  ASSERT_TRUE(eventually([&] { return child->exited(); }));
  std::ifstream in(marker);
  std::string cwd;
  std::getline(in, cwd);
  EXPECT_EQ(cwd, dir.string());
  std::filesystem::remove(marker);
}

TEST(ChildProcess, StartFailureNamesTheProgram) {
  std::shared_ptr<ChildProcess> child;
  const Status err = ChildProcess::Start("/nonexistent/xray", {"run"}, "/", child);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->text(), "/nonexistent/xray: No such file or directory");
  EXPECT_FALSE(child);
}

}  // namespace
}  // namespace ostrivel
