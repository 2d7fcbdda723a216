"""networksetup -listallnetworkservices | -getdnsservers S | -setdnsservers S (ADDR... | Empty).

The services live in network/services.json: [{"name": "Wi-Fi", "enabled": true, "dns": []}, ...], in
their listed order ("dns": [] is no manual setting, the service takes DHCP's). Without the file the
set is a Mac's usual one: Wi-Fi and Thunderbolt Bridge enabled without DNS, "iPhone USB" disabled.
Answers carry macOS's texts. Knobs in the state directory:
  networksetup_delay      seconds (a decimal number) every call waits after it is recorded, before
                          it reads or changes anything
  networksetup_garbage    -getdnsservers answers an unparseable text, for the services named in it
                          one a line (an empty file: for all)
  networksetup_unknown_status  the exit status for an unknown service (4 when absent; unverified on a Mac)
  fail/networksetup       as for every tool: matching calls print an error and exit 1"""
import fcntl
import json
import os
import sys
import time

import simlib

DEFAULT = [
    {"name": "Wi-Fi", "enabled": True, "dns": []},
    {"name": "Thunderbolt Bridge", "enabled": True, "dns": []},
    {"name": "iPhone USB", "enabled": False, "dns": []},
]


def services_path():
    return simlib.path("network", "services.json")


def load():
    try:
        with open(services_path(), encoding="utf-8") as f:
            return json.load(f)
    except OSError:
        return [dict(s) for s in DEFAULT]


def save(services):
    os.makedirs(os.path.dirname(services_path()), exist_ok=True)
    with open(services_path() + ".new", "w", encoding="utf-8") as f:
        json.dump(services, f, ensure_ascii=False)
    os.replace(services_path() + ".new", services_path())


def garbage_for(name):
    try:
        with open(simlib.path("networksetup_garbage"), encoding="utf-8") as f:
            names = [line.rstrip("\n") for line in f if line.strip()]
    except OSError:
        return False
    return not names or name in names


def unknown(name):
    print(f"{name} is not a recognized network service.")
    print("** Error: The parameters were not valid.")
    status = 4
    try:
        with open(simlib.path("networksetup_unknown_status"), encoding="utf-8") as f:
            status = int(f.read().strip())
    except (OSError, ValueError):
        pass
    sys.exit(status)


def main():
    simlib.start()
    try:
        with open(simlib.path("networksetup_delay"), encoding="utf-8") as f:
            time.sleep(float(f.read().strip() or 0))
    except (OSError, ValueError):
        pass
    args = simlib.ARGS
    os.makedirs(simlib.path("network"), exist_ok=True)
    with open(simlib.path("network", ".lock"), "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        services = load()
        by_name = {s["name"]: s for s in services}
        if args == ["-listallnetworkservices"]:
            print("An asterisk (*) denotes that a network service is disabled.")
            for s in services:
                print(("" if s["enabled"] else "*") + s["name"])
        elif len(args) == 2 and args[0] == "-getdnsservers":
            name = args[1]
            if name not in by_name:
                unknown(name)
            if garbage_for(name):
                print("Error: preferences are being changed by another process; try again.")
            elif not by_name[name]["dns"]:
                print(f"There aren't any DNS Servers set on {name}.")
            else:
                for server in by_name[name]["dns"]:
                    print(server)
        elif len(args) >= 3 and args[0] == "-setdnsservers":
            name = args[1]
            if name not in by_name:
                unknown(name)
            by_name[name]["dns"] = [] if args[2:] == ["Empty"] else args[2:]
            save(services)
        else:
            sys.stderr.write("networksetup: unsupported arguments\n")
            sys.exit(1)
