"""route -n add|delete|get ...: records routes; `get default` answers like macOS."""
import sys
import time

import simlib


def main():
    simlib.start()
    if "add" in simlib.ARGS:
        try:
            with open(simlib.path("route_delay"), encoding="utf-8") as f:
                time.sleep(float(f.read().strip() or 0))
        except (OSError, ValueError):
            pass
    if simlib.ARGS[-2:] == ["get", "default"]:
        gateway = "192.168.1.1"
        try:
            with open(simlib.path("gateway"), encoding="utf-8") as f:
                gateway = f.read().strip()
        except OSError:
            pass
        print("   route to: default")
        print("destination: default")
        print("       mask: default")
        if not simlib.flag("no_gateway"):
            print(f"    gateway: {gateway}")
        print("  interface: en0")
        print("      flags: <UP,GATEWAY,DONE,STATIC,PRCLONING,GLOBAL>")
        print(" recvpipe  sendpipe  ssthresh  rtt,msec    rttvar  hopcount      mtu     expire")
        print("       0         0         0         0         0         0      1500         0 ")
