// `ostrivelctl status` from process start to exit, beside a bare `true` measured the same way in
// the same run: once with the real daemon answering, once with nothing on the control port.
//   build/bin/cli_status_bench           # 50 runs of each
//   build/bin/cli_status_bench --quick   # 5 runs of each
// The daemon runs from a temporary directory (it needs no outside program to answer "status"); the
// program's preferences, with a stored profile, stay in the temporary directory too. Needs port
// 23580 free.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "cli_status_bench: %s\n", what.c_str());
  std::exit(1);
}

double nowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Starts `argv` with its output on /dev/null; its pid.
pid_t spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) die("cannot start " + args[0] + ": " + std::strerror(err));
  return pid;
}

// The child's exit status; its CPU time (user and system) goes to `cpuMs`.
int waitExit(pid_t pid, double* cpuMs = nullptr) {
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)) die("a child did not exit normally");
  if (cpuMs) {
    *cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
             (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  }
  return WEXITSTATUS(status);
}

struct Figures {
  double median, p90, min, cpu;  // wall times, and the median CPU time of the process
};

// Wall time of `runs` runs of `args` from the spawn to the reaped exit, after 3 unmeasured ones.
Figures measure(const std::vector<std::string>& args, int runs, int expectedExit) {
  for (int i = 0; i < 3; ++i) waitExit(spawn(args));
  std::vector<double> times, cpu;
  for (int i = 0; i < runs; ++i) {
    const double start = nowMs();
    double cpuMs = 0;
    const int code = waitExit(spawn(args), &cpuMs);
    times.push_back(nowMs() - start);
    cpu.push_back(cpuMs);
    if (code != expectedExit) die(args[0] + " exited " + std::to_string(code) + ", not " + std::to_string(expectedExit));
  }
  std::sort(times.begin(), times.end());
  std::sort(cpu.begin(), cpu.end());
  return {times[times.size() / 2], times[times.size() * 9 / 10], times.front(), cpu[cpu.size() / 2]};
}

void print(const char* what, const Figures& f) {
  std::printf("  %-38s wall: median %6.1f ms  p90 %6.1f ms  min %6.1f ms   CPU: median %5.1f ms\n", what, f.median,
              f.p90, f.min, f.cpu);
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const int runs = quick ? 5 : 50;
  const fs::path binDir = fs::canonical("/proc/self/exe").parent_path();
  const std::string ctl = (binDir / "ostrivelctl").string();

  char tmpl[] = "/tmp/cli-status-bench-XXXXXX";
  if (!mkdtemp(tmpl)) die("no temporary directory");
  const fs::path root = tmpl;
  fs::create_directories(root / "daemon");
  fs::create_directories(root / "system");
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  setenv("OSTRIVEL_SYSTEM_ROOT", (root / "system").c_str(), 1);
  // The daemon is started here rather than by the simulated launchd: record its job as that launchd
  // would, so the client trusts the daemon's owner.
  setenv("OSTRIVEL_SIM_STATE", (root / "sim").c_str(), 1);
  fs::create_directories(root / "sim" / "launchd");
  std::ofstream(root / "sim" / "launchd" / "com.ostrivel.daemon.json") << "{\"uid\":" << getuid() << "}";
  if (waitExit(spawn({ctl, "import", "vless://u@192.0.2.10:443?pbk=key&sni=www.example.com"})) != 0) die("import failed");

  std::printf("process start to exit, %d runs each%s:\n", runs, quick ? " (quick)" : "");
  const Figures bare = measure({"true"}, runs, 0);
  print("true", bare);
  const Figures noDaemon = measure({ctl, "status"}, runs, 3);
  print("ostrivelctl status, no daemon", noDaemon);

  fs::create_symlink(binDir / "ostrivel-daemon", root / "daemon" / "ostrivel-daemon");
  const pid_t daemon = spawn({(root / "daemon" / "ostrivel-daemon").string(), "run"});
  bool listening = false;
  for (int i = 0; i < 200 && !listening; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream log(root / "daemon" / "ostrivel-daemon.log");
    const std::string text((std::istreambuf_iterator<char>(log)), {});
    listening = text.find("Listening on") != std::string::npos;
  }
  if (!listening) {
    kill(daemon, SIGKILL);
    die("the daemon did not start (port 23580 busy?)");
  }
  const Figures answered = measure({ctl, "status"}, runs, 0);
  print("ostrivelctl status, daemon answering", answered);
  print("true again", measure({"true"}, runs, 0));
  std::printf("  ostrivelctl status beyond a bare true: %6.1f ms wall (target: status <= 30 ms wall)\n",
              answered.median - bare.median);

  kill(daemon, SIGTERM);
  waitpid(daemon, nullptr, 0);
  fs::remove_all(root);
  return 0;
}
