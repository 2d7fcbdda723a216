"""pkill -f NAME: SIGTERM to the simulation's own processes whose command line contains NAME."""
import os
import signal
import sys

import simlib


def main():
    simlib.start()
    name = simlib.ARGS[-1] if simlib.ARGS else ""
    matched = [e for e in simlib.registered() if name in e["cmdline"]]
    for e in matched:
        try:
            os.kill(e["pid"], signal.SIGTERM)
        except ProcessLookupError:
            pass
    sys.exit(0 if matched else 1)
