"""route -n add|delete|get ...: keeps a routing table in routes.json; `get default` answers like macOS.

The table is a list of {"destination", "gateway", "flags"} in the order added. By default a call
behaves as the simulation always has: fail/route makes it exit 1, and an add of a destination already
there or a delete of one that is not both exit 0 quietly. With the flag route_macos, refusals come
the way macOS route(8) reports them: exit 0, the reason at the end of the stdout line, and
"route: writing to routing socket: <reason>" on stderr. A fail/route match is then refused with
"File exists" (add) or "not in table" (delete), or with the text of the file route_refusal."""
import fcntl
import json
import os
import sys
import time

import simlib


def print_default():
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


def parse(args):
    """(verb, kind, destination, gateway, flags) of `-n add|delete [-inet6] [-net|-host] D [G] [-flag]`."""
    words = [a for a in args if a != "-n"]
    verb, rest = words[0], words[1:]
    kind = "host"
    flags = []
    plain = []
    for w in rest:
        if w in ("-net", "-host"):
            kind = w[1:]
        elif w == "-inet6":
            flags.append("inet6")
        elif w.startswith("-"):
            flags.append(w[1:])
        else:
            plain.append(w)
    destination = plain[0] if plain else ""
    if "/" in destination:
        kind = "net"
    gateway = plain[1] if len(plain) > 1 else ""
    return verb, kind, destination, gateway, flags


def refuse(line, reason):
    print(f"{line}: {reason}")
    sys.stderr.write(f"route: writing to routing socket: {reason}\n")
    sys.exit(0)


def change(args):
    verb, kind, destination, gateway, flags = parse(args)
    macos = simlib.flag("route_macos")
    line = f"{verb} {kind} {destination}" + (f": gateway {gateway}" if verb == "add" else "")
    if simlib.should_fail():
        if not macos:
            sys.stderr.write("route: simulated failure\n")
            sys.exit(1)
        try:
            with open(simlib.path("route_refusal"), encoding="utf-8") as f:
                reason = f.read().strip()
        except OSError:
            reason = "File exists" if verb == "add" else "not in table"
        refuse(line, reason)
    table_path = simlib.path("routes.json")
    with open(table_path + ".lock", "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        try:
            with open(table_path, encoding="utf-8") as f:
                table = json.load(f)
        except (OSError, ValueError):
            table = []
        there = [r for r in table if r["destination"] == destination]
        if verb == "add":
            if there and macos:
                refuse(line, "File exists")
            if not there:
                table.append({"destination": destination, "gateway": gateway, "flags": flags})
        elif verb == "delete":
            if not there and macos:
                refuse(line, "not in table")
            table = [r for r in table if r["destination"] != destination]
        with open(table_path + ".new", "w", encoding="utf-8") as f:
            json.dump(table, f)
        os.replace(table_path + ".new", table_path)
    print(line)


def main():
    simlib.record()
    if simlib.ARGS[-2:] == ["get", "default"]:
        if simlib.should_fail():
            sys.stderr.write("route: simulated failure\n")
            sys.exit(1)
        print_default()
        return
    if "add" in simlib.ARGS:
        try:
            with open(simlib.path("route_delay"), encoding="utf-8") as f:
                time.sleep(float(f.read().strip() or 0))
        except (OSError, ValueError):
            pass
    change(simlib.ARGS)
