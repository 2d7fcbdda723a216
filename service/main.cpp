// ostrivel-daemon: the root daemon that launchd runs with the argument "run".
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "log.h"
#include "server.h"
#include "vpn.h"

namespace ostrivel {
namespace {

constexpr const char* kLogFileName = "ostrivel-daemon.log";

void printUsage() {
  std::fputs(
      "Usage: ostrivel-daemon <command>\n"
      "\n"
      "Commands:\n"
      "  run    Run the VPN daemon\n",
      stdout);
  std::fflush(stdout);
}

// The path the daemon was started by, made absolute but with symbolic links left as they are: the
// outside programs and files lie beside that path, which may be a link to the real executable.
Status executablePath(const char* argv0, std::string& path) {
  if (argv0 == nullptr || *argv0 == '\0') return Error("no program name in the argument list");
  std::string p = argv0;
  if (p.find('/') == std::string::npos) {
    // Started through the search path: the first directory that holds an executable of that name.
    const char* search = std::getenv("PATH");
    std::string_view dirs = search != nullptr ? search : "";
    std::string found;
    while (found.empty()) {
      const auto colon = dirs.find(':');
      const std::string_view dir = dirs.substr(0, colon);
      const std::string candidate = (dir.empty() ? std::string(".") : std::string(dir)) + "/" + p;
      if (::access(candidate.c_str(), X_OK) == 0) found = candidate;
      if (colon == std::string_view::npos) break;
      dirs.remove_prefix(colon + 1);
    }
    if (found.empty()) return Error("\"" + p + "\" not found in PATH");
    p = found;
  }
  if (p.front() != '/') {
    if (p.starts_with("./")) p.erase(0, 2);
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return Error::wrap("getcwd: ", Error::fromErrno(errno));
    p = std::string(cwd) + "/" + p;
  }
  path = p;
  return std::nullopt;
}

const char* signalName(int sig) { return sig == SIGINT ? "interrupt" : "terminated"; }

int run(const std::string& binDir) {
  std::fputs("Starting Ostrivel daemon...\n", stdout);
  std::fflush(stdout);
  OST_LOG("[Main] Starting daemon");

  // Blocked before any task exists, so that only the wait below receives them.
  sigset_t termination;
  sigemptyset(&termination);
  sigaddset(&termination, SIGINT);
  sigaddset(&termination, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &termination, nullptr);
  // A client that went away must not end the daemon when it is written to.
  ::signal(SIGPIPE, SIG_IGN);

  // The server's tasks and the health checks have all ended when Stop and Shutdown return, so nothing
  // uses these once run returns.
  ClientManager clients;
  VpnManager vpn(binDir, clients);
  Server server(vpn, clients, kControlPort);

  vpn.Recover();
  if (Status err = server.Start()) {
    OST_LOG("Server failed: " + err->text());
    return EXIT_FAILURE;
  }

  int sig = 0;
  while (sigwait(&termination, &sig) != 0) {
  }
  OST_LOG(std::string("[Main] Received signal: ") + signalName(sig) + ", shutting down");
  vpn.Shutdown();
  server.Stop();
  return EXIT_SUCCESS;
}

}  // namespace
}  // namespace ostrivel

int main(int argc, char** argv) {
  using namespace ostrivel;
  std::string exe;
  if (Status err = executablePath(argc > 0 ? argv[0] : nullptr, exe)) {
    OST_LOG("Failed to get executable path: " + err->text());
    return EXIT_FAILURE;
  }
  const std::string binDir = exe.substr(0, exe.rfind('/'));

  const int logFd =
      ::open((binDir + "/" + kLogFileName).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (logFd >= 0) log::setOutput(logFd);
  log::enableSourcePrefix();

  if (argc < 2) {
    printUsage();
    log::closeOutput();
    return EXIT_SUCCESS;
  }
  if (std::string_view(argv[1]) != "run") {
    printUsage();
    return EXIT_FAILURE;
  }
  const int status = run(binDir.empty() ? "/" : binDir);
  log::closeOutput();
  return status;
}
