"""Shared plumbing of the simulated macOS tools.

Every stand-in acts only inside the state directory named by OSTRIVEL_SIM_STATE: it records its
call there, reads its instructions (fail/, no_gateway, ...) from there, and only ever signals
processes that the simulation itself registered there.
"""
import fcntl
import json
import os
import signal
import sys
import time

TOOL = os.path.basename(sys.argv[0])
ARGS = sys.argv[1:]


def state_dir():
    d = os.environ.get("OSTRIVEL_SIM_STATE", "")
    if not d or not os.path.isdir(d):
        sys.stderr.write(f"{TOOL}: OSTRIVEL_SIM_STATE is not set to a directory; refusing to act\n")
        sys.exit(127)
    return d


def path(*parts):
    return os.path.join(state_dir(), *parts)


def flag(name):
    return os.path.exists(path(name))


def record():
    """Appends this call (argv with the tool's base name first) to calls.log.

    A test's own probes set OSTRIVEL_SIM_NO_RECORD so they do not show up among the calls."""
    if os.environ.get("OSTRIVEL_SIM_NO_RECORD"):
        return
    with open(path("calls.log"), "a", encoding="utf-8") as f:
        fcntl.flock(f, fcntl.LOCK_EX)
        f.write(json.dumps([TOOL] + ARGS) + "\n")
        f.flush()


def should_fail():
    """True when a line of fail/<tool> is '*' or a substring of the joined arguments."""
    try:
        with open(path("fail", TOOL), encoding="utf-8") as f:
            patterns = [line.rstrip("\n") for line in f if line.strip()]
    except FileNotFoundError:
        return False
    joined = " ".join(ARGS)
    return any(p == "*" or p in joined for p in patterns) or not patterns


def start():
    """Records the call and exits 1 when told to fail. Every tool begins with this."""
    record()
    if should_fail():
        sys.stderr.write(f"{TOOL}: simulated failure\n")
        sys.exit(1)


def cmdline(pid):
    """The process's command line, or None when it is gone or a zombie."""
    try:
        with open(f"/proc/{pid}/stat", encoding="utf-8", errors="replace") as f:
            if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                return None
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            raw = f.read()
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return None
    return raw.replace(b"\0", b" ").decode("utf-8", "replace").strip() or None


def alive(entry):
    """True while the recorded process still runs with the command line it was recorded with."""
    return cmdline(entry["pid"]) == entry["cmdline"]


def register(kind):
    """Registers this process so the simulated pkill/pgrep can find it."""
    os.makedirs(path("procs"), exist_ok=True)
    entry = {"pid": os.getpid(), "kind": kind, "cmdline": cmdline(os.getpid())}
    with open(path("procs", str(os.getpid())), "w", encoding="utf-8") as f:
        json.dump(entry, f)


def registered():
    """Live registered processes of this state directory."""
    d = path("procs")
    found = []
    for name in sorted(os.listdir(d)) if os.path.isdir(d) else []:
        try:
            with open(os.path.join(d, name), encoding="utf-8") as f:
                entry = json.load(f)
        except (OSError, ValueError):
            continue
        if alive(entry):
            found.append(entry)
    return found


def wait_gone(entry, seconds):
    deadline = time.monotonic() + seconds
    while alive(entry) and time.monotonic() < deadline:
        time.sleep(0.02)
    return not alive(entry)


def on_term(cleanup):
    """Runs cleanup and exits 0 on SIGTERM or SIGINT, as the real programs end."""
    def handler(signum, frame):
        cleanup()
        os._exit(0)
    signal.signal(signal.SIGTERM, handler)
    signal.signal(signal.SIGINT, handler)
