// The daemon's command line, exit statuses, log file and signal handling, run as the real binary.
#include <sys/stat.h>

#include "daemon_fixture.h"

namespace daemon_test {
namespace {

const std::string kUsage =
    "Usage: ostrivel-daemon <command>\n"
    "\n"
    "Commands:\n"
    "  run    Run the VPN daemon\n";

TEST_F(DaemonTest, WithoutArgumentPrintsUsageAndCreatesTheLog) {
  EXPECT_EQ(runToEnd({}), 0);
  EXPECT_EQ(output(), kUsage);
  struct stat st {};
  ASSERT_EQ(::stat((binDir_ / "ostrivel-daemon.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644);
  EXPECT_EQ(st.st_size, 0);
}

TEST_F(DaemonTest, AnyOtherCommandPrintsUsageAndFails) {
  for (const std::string command : {"Run", "start", "", "run2"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(runToEnd({command}), 1);
    EXPECT_EQ(output(), kUsage);
  }
  EXPECT_TRUE(log().empty());
}

TEST_F(DaemonTest, LogAppendsToAnExistingFile) {
  std::ofstream(binDir_ / "ostrivel-daemon.log") << "earlier entry\n";
  start();
  EXPECT_EQ(stop(), 0);
  EXPECT_EQ(log().rfind("earlier entry\n", 0), 0u);
  EXPECT_TRUE(logHas("[Main] Starting daemon"));
}

TEST_F(DaemonTest, RunLogsWithDateTimeAndSourcePrefix) {
  start();
  EXPECT_EQ(output(), "Starting Ostrivel daemon...\n");
  EXPECT_EQ(stop(SIGINT), 0);
  const std::string entry = R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} [a-z_]+\.cpp:\d+: )";
  EXPECT_TRUE(std::regex_search(log(), std::regex("^" + entry + R"(\[Main\] Starting daemon\n)" + entry +
                                                  R"(\[Server\] Listening on 127\.0\.0\.1:23580\n)")))
      << log();
  EXPECT_TRUE(logHas("[Main] Received signal: interrupt, shutting down\n")) << log();
  EXPECT_TRUE(errors().empty()) << errors();
}

TEST_F(DaemonTest, SigtermWhileDisconnectedSendsNoEventAndExitsZero) {
  start();
  Client client;
  ASSERT_TRUE(client.connected());
  ASSERT_TRUE(eventually([&] { return logHas("[Server] Client connected: 127.0.0.1:"); }));
  EXPECT_EQ(stop(SIGTERM), 0);
  EXPECT_TRUE(client.closedByPeer());
  EXPECT_TRUE(logHas("[Main] Received signal: terminated, shutting down")) << log();
  EXPECT_TRUE(sim_.calls().empty());
}

TEST_F(DaemonTest, SecondInstanceFailsToListen) {
  start();
  // Its own directory, so its log is apart from the first one's.
  const fs::path other = root_ / "other";
  fs::create_directories(other);
  fs::create_symlink(fs::read_symlink(binDir_ / "ostrivel-daemon"), other / "ostrivel-daemon");
  const pid_t second = spawnDaemon({"run"}, other / "ostrivel-daemon");
  int status = 0;
  ::waitpid(second, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_TRUE(readFile(other / "ostrivel-daemon.log")
                  .find("Server failed: listen 127.0.0.1:23580: bind: Address already in use\n") !=
              std::string::npos)
      << readFile(other / "ostrivel-daemon.log");
  // The first one is unaffected.
  Client client;
  ASSERT_TRUE(client.send(R"({"type":"ping","id":"1"})"));
  EXPECT_EQ(client.readLine(), R"({"type":"response","id":"1","success":true})");
}

TEST_F(DaemonTest, UnwritableLogGoesToStandardError) {
  fs::create_directories(binDir_ / "ostrivel-daemon.log");  // a directory cannot be opened for writing
  startWatching([this] { return errors(); });
  EXPECT_EQ(stop(), 0);
  EXPECT_TRUE(std::regex_search(
      errors(),
      std::regex(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} main\.cpp:\d+: \[Main\] Starting daemon\n)")))
      << errors();
}

TEST_F(DaemonTest, MissingExecutablePathFailsBeforeAnythingElse) {
  // An empty argv[0] leaves nothing to find the daemon's directory from.
  std::vector<char*> argv = {const_cast<char*>(""), const_cast<char*>("run"), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, (root_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, (binDir_ / "ostrivel-daemon").c_str(), &actions, nullptr, argv.data(), environ),
            0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_TRUE(std::regex_match(
      errors(), std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} Failed to get executable path: .+\n)")))
      << errors();
  EXPECT_FALSE(fs::exists(binDir_ / "ostrivel-daemon.log"));
}

TEST_F(DaemonTest, RelativeStartPathFindsTheDirectory) {
  // "./bin/ostrivel-daemon" from root_: binDir is root_/bin, where the log must land.
  const fs::path saved = fs::current_path();
  fs::current_path(root_);
  const pid_t pid = spawnDaemon({}, "./bin/ostrivel-daemon");
  fs::current_path(saved);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(fs::exists(binDir_ / "ostrivel-daemon.log"));
}

}  // namespace
}  // namespace daemon_test
