#pragma once

#include <QCoroTask>

#include "exit_code.h"

class Cli;
struct Invocation;

// One function per command; each writes its result through the Cli's output and answers the exit code.
QCoro::Task<ExitCode> runStatus(Cli& cli, const Invocation& invocation);
QCoro::Task<ExitCode> runConnect(Cli& cli, const Invocation& invocation);
QCoro::Task<ExitCode> runDisconnect(Cli& cli, const Invocation& invocation);
QCoro::Task<ExitCode> runWatch(Cli& cli, const Invocation& invocation);
QCoro::Task<ExitCode> runImport(Cli& cli, const Invocation& invocation);
QCoro::Task<ExitCode> runProfile(Cli& cli, const Invocation& invocation);
QCoro::Task<ExitCode> runForget(Cli& cli, const Invocation& invocation);
QCoro::Task<ExitCode> runInstall(Cli& cli, const Invocation& invocation);
QCoro::Task<ExitCode> runUninstall(Cli& cli, const Invocation& invocation);
QCoro::Task<ExitCode> runDoctor(Cli& cli, const Invocation& invocation);
