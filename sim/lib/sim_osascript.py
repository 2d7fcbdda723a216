"""osascript -e 'do shell script "CMD" with administrator privileges': runs CMD with /bin/sh.

The file osascript_cancel in the state directory makes it answer as a cancelled password prompt."""
import re
import subprocess
import sys

import simlib

SUFFIX = re.compile(r" with administrator privileges\n?\Z")


def parse(script):
    """The command inside the AppleScript string literal, with its escapes undone."""
    prefix = 'do shell script "'
    if not script.startswith(prefix):
        return None
    out, i = [], len(prefix)
    while i < len(script):
        c = script[i]
        if c == "\\" and i + 1 < len(script):
            nxt = script[i + 1]
            out.append({"n": "\n", "t": "\t", "r": "\r"}.get(nxt, nxt))
            i += 2
        elif c == '"':
            return "".join(out) if SUFFIX.match(script, i + 1) else None
        else:
            out.append(c)
            i += 1
    return None


def main():
    simlib.start()
    if len(simlib.ARGS) != 2 or simlib.ARGS[0] != "-e":
        sys.stderr.write("osascript: usage: osascript -e SCRIPT\n")
        sys.exit(1)
    command = parse(simlib.ARGS[1])
    if command is None:
        sys.stderr.write("0:0: syntax error: not a do shell script command (-2741)\n")
        sys.exit(1)
    if simlib.flag("osascript_cancel"):
        sys.stderr.write("0:0: execution error: User canceled. (-128)\n")
        sys.exit(1)
    done = subprocess.run(["/bin/sh", "-c", command], stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if done.returncode != 0:
        sys.stderr.write(f"0:0: execution error: {done.stderr.strip()} ({done.returncode})\n")
        sys.exit(1)
    sys.stdout.write(done.stdout)
