#pragma once

// The routines of the tunnel's bring-up and teardown that stand apart from VpnManager: the waits, the
// programs found by name, and the check that the SOCKS port belongs to the xray we started.

#include <chrono>
#include <cstdint>
#include <string>

#include "error.h"
#include "process.h"
#include "stop_signal.h"

namespace ostrivel {

// xray's SOCKS5 proxy listens on 127.0.0.1 at this port; tun2socks is pointed at it.
inline constexpr uint16_t kSocksPort = 10808;

// "socks port: 127.0.0.1:10808 is held by another program": the port answered, but not from our xray.
Error socksPortHeld();

// Whether `xray` itself, still running, holds the listener on kSocksPort.
bool holdsSocksPort(const ChildProcess& xray);

// The waits end early, with their error, once `stop` is requested.
Status waitForPort(uint16_t port, std::chrono::seconds timeout, const StopSignal& stop);
Status waitForTunInterface(const std::string& name, std::chrono::seconds timeout, const StopSignal& stop);
// pkill -f <name>; the result does not matter.
void killProcess(const std::string& name);
// pgrep -f <name> exits 0 and prints something. An error when pgrep could not be run or failed in
// itself, so that nothing can be said.
Status isProcessRunning(const std::string& name, bool& running);

}  // namespace ostrivel
