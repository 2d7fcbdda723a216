// The stand-ins are what every platform test stands on: check the behaviour those tests rely on.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "sim_platform.h"

namespace {

using Call = sim::SimPlatform::Call;

std::string tool(const std::string& name) { return (sim::SimPlatform::binDir() / name).string(); }

int run(const std::string& command) {
  int rc = std::system(command.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

pid_t spawn(const std::vector<std::string>& argv) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

template <class F>
bool eventually(F f) {
  for (int i = 0; i < 300; ++i) {
    if (f()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(Sim, RefusesWithoutStateDirectory) {
  EXPECT_EQ(run("env -u OSTRIVEL_SIM_STATE " + tool("route") + " -n get default >/dev/null 2>&1"), 127);
}

TEST(Sim, RecordsCallsAndFailsOnPattern) {
  sim::SimPlatform sim;
  sim.failOn("route", "8.8.4.4");
  EXPECT_EQ(run(tool("route") + " -n add -host 8.8.8.8 10.0.0.1"), 0);
  EXPECT_EQ(run(tool("route") + " -n add -host 8.8.4.4 10.0.0.1 2>/dev/null"), 1);
  EXPECT_EQ(sim.calls(), (std::vector<Call>{{"route", "-n", "add", "-host", "8.8.8.8", "10.0.0.1"},
                                            {"route", "-n", "add", "-host", "8.8.4.4", "10.0.0.1"}}));
}

TEST(Sim, RouteGetDefaultNamesTheGatewayUnlessToldNot) {
  sim::SimPlatform sim;
  sim.setGateway("10.1.2.3");
  EXPECT_NE(output(tool("route") + " -n get default").find("    gateway: 10.1.2.3\n"), std::string::npos);
  sim.setFlag("no_gateway");
  EXPECT_EQ(output(tool("route") + " -n get default").find("gateway:"), std::string::npos);
}

TEST(Sim, Tun2socksOwnsTheInterfaceAndPkillEndsOnlyOwnProcesses) {
  sim::SimPlatform sim;
  EXPECT_FALSE(sim.interfaceExists("utun99"));
  pid_t t = spawn({tool("tun2socks"), "-device", "utun99", "-proxy", "socks5://127.0.0.1:10808"});
  ASSERT_TRUE(eventually([&] { return sim.interfaceExists("utun99"); }));
  EXPECT_EQ(sim.running("tun2socks"), std::vector<int>{t});
  EXPECT_TRUE(sim.running("xray").empty());
  EXPECT_EQ(run(tool("pkill") + " -f xray"), 1);
  EXPECT_EQ(run(tool("pkill") + " -f tun2socks"), 0);
  int status = 0;
  waitpid(t, &status, 0);
  EXPECT_FALSE(sim.interfaceExists("utun99"));
  EXPECT_TRUE(sim.running("tun2socks").empty());
}

TEST(Sim, KilledChildIsGoneEvenBeforeItIsReaped) {
  sim::SimPlatform sim;
  sim.setFlag("xray_no_listen");
  pid_t x = spawn({tool("xray"), "run", "-c", "/dev/null"});
  ASSERT_TRUE(eventually([&] { return !sim.running("xray").empty(); }));
  kill(x, SIGKILL);
  EXPECT_TRUE(eventually([&] { return sim.running("xray").empty(); }));  // a zombie counts as gone
  waitpid(x, nullptr, 0);
}

TEST(Sim, OsascriptUndoesStringEscapesAndCanBeCancelled) {
  sim::SimPlatform sim;
  auto marker = sim.stateDir() / "it ran";
  std::string script = R"(do shell script "printf '%s' \"a\\\\b\" > ')" + marker.string() +
                       R"('" with administrator privileges)"
                       "\n";
  pid_t p = spawn({tool("osascript"), "-e", script});
  int status = 0;
  waitpid(p, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream in(marker);
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, "a\\b");

  sim.setFlag("osascript_cancel");
  EXPECT_EQ(run(tool("osascript") + " -e 'do shell script \"true\" with administrator privileges' 2>&1 "
                                    "| grep -q 'User canceled.'"),
            0);
}

}  // namespace
