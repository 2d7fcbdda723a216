"""launchctl load -w PLIST | kickstart -k system/LABEL | bootout system/LABEL.

Starts the job's ProgramArguments in the background as launchd would, and acts only on jobs it
started itself. The job runs as the user who loaded it (there is no root here); that uid is kept
with the job, where the app looks up whom the daemon's control port must belong to.

The job's standard output and error go to the property list's StandardOutPath and
StandardErrorPath only when those lie inside the simulated system root (OSTRIVEL_SYSTEM_ROOT, which
stands for the Mac's /, so its var/log is the Mac's /var/log); otherwise to launchd/LABEL.out and
.err in the state directory, so nothing is ever written to this machine's own folders."""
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


def output_file(plist, key, fallback):
    """Opens the job's output file for appending, as launchd does (creating it, following links)."""
    root = os.environ.get("OSTRIVEL_SYSTEM_ROOT", "")
    wanted = plist.get(key, "")
    if root and wanted and os.path.realpath(wanted).startswith(os.path.realpath(root) + os.sep):
        # On a Mac /var/log is always there.
        os.makedirs(os.path.dirname(wanted), exist_ok=True)
        return open(wanted, "ab")
    return open(fallback, "ab")


def run(plist_path):
    with open(plist_path, "rb") as f:
        plist = plistlib.load(f)
    label = plist["Label"]
    os.makedirs(simlib.path("launchd"), exist_ok=True)
    out = output_file(plist, "StandardOutPath", simlib.path("launchd", label + ".out"))
    err = output_file(plist, "StandardErrorPath", simlib.path("launchd", label + ".err"))
    proc = subprocess.Popen(plist["ProgramArguments"], cwd=plist.get("WorkingDirectory") or "/",
                            stdin=subprocess.DEVNULL, stdout=out, stderr=err, start_new_session=True)
    entry = {"pid": proc.pid, "label": label, "plist": plist_path, "cmdline": None, "uid": os.geteuid()}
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
