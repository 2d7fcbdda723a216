"""pgrep -f NAME: prints the simulation's own processes whose command line contains NAME."""
import sys

import simlib


def main():
    simlib.start()
    name = simlib.ARGS[-1] if simlib.ARGS else ""
    matched = [e for e in simlib.registered() if name in e["cmdline"]]
    for e in matched:
        print(e["pid"])
    sys.exit(0 if matched else 1)
