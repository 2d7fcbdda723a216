"""tun2socks -device NAME ...: the simulated interface NAME exists while this process runs."""
import json
import os
import signal

import simlib


def device_name():
    args = simlib.ARGS
    for i, a in enumerate(args[:-1]):
        if a == "-device":
            return args[i + 1]
    return "utun99"


def main():
    simlib.start()
    simlib.register("tun2socks")
    iface = simlib.path("interfaces", device_name())

    def remove():
        try:
            with open(iface, encoding="utf-8") as f:
                if json.load(f).get("pid") == os.getpid():
                    os.remove(iface)
        except (OSError, ValueError):
            pass

    simlib.on_term(remove)
    if not simlib.flag("tun2socks_no_device"):
        os.makedirs(os.path.dirname(iface), exist_ok=True)
        entry = {"pid": os.getpid(), "cmdline": simlib.cmdline(os.getpid())}
        with open(iface, "w", encoding="utf-8") as f:
            json.dump(entry, f)
    while True:
        signal.pause()
