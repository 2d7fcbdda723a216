"""launchctl load -w PLIST | kickstart -k system/LABEL | bootout system/LABEL.

Starts the job's ProgramArguments in the background as launchd would, and acts only on jobs it
started itself. The job's standard output and error go to launchd/LABEL.out and .err in the state
directory, never to the paths of the property list."""
import json
import os
import plistlib
import signal
import subprocess
import sys
import time

import simlib


def job_file(label):
    return simlib.path("launchd", label + ".json")


def load_job(label):
    try:
        with open(job_file(label), encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def run(plist_path):
    with open(plist_path, "rb") as f:
        plist = plistlib.load(f)
    label = plist["Label"]
    os.makedirs(simlib.path("launchd"), exist_ok=True)
    out = open(simlib.path("launchd", label + ".out"), "ab")
    err = open(simlib.path("launchd", label + ".err"), "ab")
    proc = subprocess.Popen(plist["ProgramArguments"], cwd=plist.get("WorkingDirectory") or "/",
                            stdin=subprocess.DEVNULL, stdout=out, stderr=err, start_new_session=True)
    entry = {"pid": proc.pid, "label": label, "plist": plist_path, "cmdline": None}
    # The command line is read once the child has exec'd (a script's ends with its arguments), so
    # alive() can tell the job from a process that later reuses its pid.
    joined = " ".join(plist["ProgramArguments"])
    for _ in range(200):
        line = simlib.cmdline(proc.pid)
        if line and (line == joined or line.endswith(" " + joined)):
            entry["cmdline"] = line
            break
        if proc.poll() is not None:
            break
        time.sleep(0.01)
    with open(job_file(label), "w", encoding="utf-8") as f:
        json.dump(entry, f)


def stop(entry, sig):
    if entry.get("cmdline") and simlib.alive(entry):
        os.kill(entry["pid"], sig)
        if not simlib.wait_gone(entry, 5):
            os.kill(entry["pid"], signal.SIGKILL)
            simlib.wait_gone(entry, 5)


def main():
    simlib.start()
    args = simlib.ARGS
    if len(args) == 3 and args[:2] == ["load", "-w"]:
        with open(args[2], "rb") as f:
            label = plistlib.load(f)["Label"]
        entry = load_job(label)
        if entry and entry.get("cmdline") and simlib.alive(entry):
            sys.stderr.write(f"{args[2]}: service already loaded\n")
            return
        run(args[2])
    elif len(args) == 3 and args[:2] == ["kickstart", "-k"] and args[2].startswith("system/"):
        entry = load_job(args[2][len("system/"):])
        if not entry:
            sys.stderr.write(f'Could not find service "{args[2][7:]}" in domain for system\n')
            sys.exit(113)
        stop(entry, signal.SIGKILL)
        run(entry["plist"])
    elif len(args) == 2 and args[0] == "bootout" and args[1].startswith("system/"):
        label = args[1][len("system/"):]
        entry = load_job(label)
        if not entry:
            sys.stderr.write("Boot-out failed: 3: No such process\n")
            sys.exit(3)
        stop(entry, signal.SIGTERM)
        os.remove(job_file(label))
    else:
        sys.stderr.write("launchctl: unrecognized subcommand\n")
        sys.exit(64)
