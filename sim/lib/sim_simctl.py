"""simctl stop-all: SIGKILL, by pid, to every live process this state directory started or registered.

For test teardown. It never touches a process that the simulation did not record."""
import json
import os
import signal
import sys

import simlib


def main():
    if simlib.ARGS != ["stop-all"]:
        sys.stderr.write("usage: simctl stop-all\n")
        sys.exit(64)
    entries = simlib.registered()
    jobs = simlib.path("launchd")
    for name in os.listdir(jobs) if os.path.isdir(jobs) else []:
        if name.endswith(".json"):
            try:
                with open(os.path.join(jobs, name), encoding="utf-8") as f:
                    entry = json.load(f)
            except (OSError, ValueError):
                continue
            if entry.get("cmdline") and simlib.alive(entry):
                entries.append(entry)
    for e in entries:
        try:
            os.kill(e["pid"], signal.SIGKILL)
        except ProcessLookupError:
            pass
    for e in entries:
        simlib.wait_gone(e, 2)
