#pragma once

// The few system calls whose form differs between Linux and Darwin. CMake builds exactly one of
// platform_linux.cpp and platform_darwin.cpp; the rest of the daemon is plain POSIX.
//
// Every descriptor made here is closed on exec, so xray, tun2socks and the commands the daemon runs
// never inherit the control port, a client connection or a pipe.

#include <spawn.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

namespace ostrivel::platform {

// socket(2) of `domain` and `type`, non-blocking when asked; -1 and errno on failure.
int openSocket(int domain, int type, bool nonBlocking);

// accept(2) on `listener`; -1 and errno on failure.
int acceptConnection(int listener, sockaddr* address, socklen_t* length);

// Makes an accept blocked on `listener`, now or later, fail, so the accept task ends. The descriptor
// number stays taken until its owner closes it, so that task never reaches a reused number.
void stopAccepting(int listener);

// pipe(2): fds[0] reads, fds[1] writes. -1 and errno on failure.
int openPipe(int fds[2]);

// send(2) that reports a peer that has gone as EPIPE instead of raising SIGPIPE.
ssize_t sendNoSigpipe(int fd, const void* data, size_t size, int flags);

// posix_spawnattr flags that every spawn adds to its own.
short spawnFlags();

// Makes the child start in `dir`; 0 or an errno value.
int addChdir(posix_spawn_file_actions_t* actions, const char* dir);

// Returns once the child `pid` has ended and not before, stopped or not, leaving its exit uncollected
// so that the pid cannot be reused until the caller collects it.
void waitUntilEnded(pid_t pid);

// The user at the machine's console: the owner of /dev/console (on Linux, of the file that
// OSTRIVEL_SIM_CONSOLE names, when set, so that a simulation can choose who sits there). Nothing when
// it cannot be read.
std::optional<uid_t> consoleUser();

// "No such file or directory"; safe to call from any thread.
std::string errnoText(int err);

// "Killed", the same text on both systems; safe to call from any thread.
std::string signalText(int sig);

}  // namespace ostrivel::platform
