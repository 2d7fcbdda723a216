"""ifconfig NAME [address ...]: describes or configures a simulated interface.

An interface exists while the tun2socks that made it runs, or when a test left an empty file
interfaces/NAME (an interface made by some other program)."""
import json
import sys

import simlib


def exists(name):
    try:
        with open(simlib.path("interfaces", name), encoding="utf-8") as f:
            text = f.read()
    except OSError:
        return False
    if not text.strip():
        return True
    try:
        return simlib.alive(json.loads(text))
    except ValueError:
        return False


def main():
    simlib.start()
    if not simlib.ARGS:
        sys.exit(0)
    name = simlib.ARGS[0]
    if not exists(name):
        sys.stderr.write(f"ifconfig: interface {name} does not exist\n")
        sys.exit(1)
    if len(simlib.ARGS) == 1:
        print(f"{name}: flags=8051<UP,POINTOPOINT,RUNNING,MULTICAST> mtu 1400")
        print("\tinet 198.18.0.1 --> 198.18.0.1 netmask 0xffff0000")
