#!/usr/bin/python3
"""The menu bar item from outside, as a user with a screen reader meets it on a Linux desktop.

Run inside an X server with a session bus (tray_drive.sh makes both): starts a tray host (trayer)
and the real app against the simulated macOS, then only over the accessibility bus: presses the
window's setup button, opens the item's menu and reads it, connects from the menu, closes the
window (the item stays), brings it back with "Open Ostrivel", disconnects and quits. With
--screenshots DIR it saves the tray with its menu open. Exits non-zero naming the step that failed.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
from Xlib import X, display as xdisplay, protocol  # noqa: E402

# The stored form of the README's sample link, which points to a documentation address.
PROFILE = ('{"name":"Ostrivel demo","uuid":"0bd36cd8-55f2-4aef-a7f8-e18ced677c34","serverAddress":"192.0.2.10",'
           '"port":443,"publicKey":"i0I-EHeJ_QuCjknBVXsLcfVI_IMebwaTKNj2fn5UPus","shortId":"80211c7b961e4765",'
           '"sni":"www.example.com","fingerprint":"chrome","flow":"xtls-rprx-vision","security":"reality",'
           '"type":"tcp"}')


class Failed(Exception):
    pass


def pump(seconds):
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.02)


def wait_for(what, probe, seconds=20):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = probe()
        if found:
            return found
        pump(0.1)
    raise Failed(f"timed out waiting for {what}")


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    for i in range(node.get_child_count()):
        yield from walk(node.get_child_at_index(i), depth + 1)


def the_app():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == "Ostrivel":
            return app
    return None


def find(root, role, name):
    for node in walk(root):
        if node.get_role() == role and node.get_name() == name:
            return node
    return None


def has(node, state):
    return node.get_state_set().contains(state)


def press(node):
    if node.get_n_actions() == 0:
        raise Failed(f"'{node.get_name()}' offers no action")
    node.do_action(0)


def centre(node):
    box = node.get_extents(Atspi.CoordType.SCREEN)
    return box.x + box.width // 2, box.y + box.height // 2, box


class Box:
    def __init__(self, x, y, width, height):
        self.x, self.y, self.width, self.height = x, y, width, height


def tray_icon(pid):
    """Where the tray host shows the app's icon. The icon the host embedded is not an accessible
    object in Qt 6.4, so it is found among the app's X windows: the small one inside the host."""
    d = xdisplay.Display()
    pid_atom = d.intern_atom("_NET_WM_PID")

    def search(window):
        for child in window.query_tree().children:
            prop = child.get_full_property(pid_atom, X.AnyPropertyType)
            geometry = child.get_geometry()
            if (prop and prop.value[0] == pid and child.get_attributes().map_state == X.IsViewable
                    and geometry.width <= 64 and geometry.height <= 64):
                at = child.translate_coords(d.screen().root, 0, 0)
                return Box(-at.x, -at.y, geometry.width, geometry.height)
            found = search(child)
            if found:
                return found
        return None

    return search(d.screen().root)


class Menus:
    """Popup menus announce themselves when they show; they are not children of the app."""

    def __init__(self):
        self.shown = []
        self.listener = Atspi.EventListener.new(self.on_event)
        self.listener.register("object:state-changed:showing")

    def on_event(self, event):
        if event.detail1 == 1 and event.source is not None and event.source.get_role() == Atspi.Role.POPUP_MENU:
            self.shown.append(event.source)

    def open(self, icon):
        """Right-clicks the tray icon through the bus's event synthesis and returns the menu that
        showed."""
        self.shown.clear()
        Atspi.generate_mouse_event(icon.x + icon.width // 2, icon.y + icon.height // 2, "b3c")
        return wait_for("the item's menu", lambda: self.shown[-1] if self.shown else None, 10)


def entries(menu):
    menu.clear_cache()
    out = []
    for i in range(menu.get_child_count()):
        item = menu.get_child_at_index(i)
        if item.get_role() == Atspi.Role.SEPARATOR or not has(item, Atspi.StateType.VISIBLE):
            continue
        out.append((item.get_name(), has(item, Atspi.StateType.ENABLED), item))
    return out


def close_menu():
    """A click beside an open menu closes it, wherever the keyboard focus is."""
    Atspi.generate_mouse_event(5, 590, "b1c")
    pump(0.3)


def window_of(pid):
    """The app's top-level X window named Ostrivel: what a window manager's close button talks to."""
    d = xdisplay.Display()
    pid_atom = d.intern_atom("_NET_WM_PID")
    for w in d.screen().root.query_tree().children:
        prop = w.get_full_property(pid_atom, X.AnyPropertyType)
        if prop and prop.value[0] == pid and w.get_wm_name() == "Ostrivel":
            return d, w
    raise Failed("no X window of the app")


def close_window(pid):
    d, w = window_of(pid)
    protocols, delete = d.intern_atom("WM_PROTOCOLS"), d.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=w, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    w.send_event(event)
    d.flush()


def desktop_colour():
    """A plain desktop behind the tray host instead of the X server's black."""
    d = xdisplay.Display()
    root = d.screen().root
    root.change_attributes(background_pixel=d.screen().default_colormap.alloc_color(0xC900, 0xD300, 0xE300).pixel)
    root.clear_area()
    d.sync()


def screenshot(path, boxes):
    """The top right corner of the screen: the tray host with the item and its open menu."""
    left = max(0, min(b.x for b in boxes) - 40)
    top = 0
    right = 800
    bottom = max(b.y + b.height for b in boxes) + 40
    subprocess.run(["import", "-window", "root", "-crop", f"{right - left}x{bottom - top}+{left}+{top}", "+repage",
                    path], check=True)
    print(f"tray_drive: saved {path}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--sim", required=True, help="the sim folder (its bin/ goes first on PATH)")
    parser.add_argument("--screenshots")
    args = parser.parse_args()

    root = tempfile.mkdtemp(prefix="ostrivel-tray-")
    for sub in ("Library/LaunchDaemons", "Library/PrivilegedHelperTools", "tmp", "sim", "config/Ostrivel"):
        os.makedirs(os.path.join(root, sub), exist_ok=True)
    with open(os.path.join(root, "config/Ostrivel/Ostrivel.conf"), "w") as conf:
        conf.write("[General]\nlocale=en\nvless_profile=" + '"' + PROFILE.replace('"', '\\"') + '"\n')
    # The app's own folder as the installer expects it: the app, the daemon this build made and the
    # simulated outside programs beside it, as scripts/run lays it out (the app finds its folder from
    # its real path, so a copy).
    folder = os.path.join(root, "app")
    os.makedirs(folder)
    subprocess.run(["cp", args.app, folder], check=True)
    os.symlink(os.path.join(os.path.dirname(os.path.abspath(args.app)), "ostrivel-daemon"),
               os.path.join(folder, "ostrivel-daemon"))
    for tool in ("xray", "tun2socks"):
        with open(os.path.join(folder, tool), "w") as stand_in:
            stand_in.write(f'#!/bin/sh\nexec "{os.path.abspath(args.sim)}/bin/{tool}" "$@"\n')
        os.chmod(os.path.join(folder, tool), 0o755)
    env = dict(os.environ)
    env.pop("AT_SPI_BUS_ADDRESS", None)
    os.makedirs(os.path.join(root, "runtime"), mode=0o700)
    env.update(OSTRIVEL_SIM_DIR=os.path.abspath(args.sim), XDG_RUNTIME_DIR=os.path.join(root, "runtime"), PATH=os.path.join(os.path.abspath(args.sim), "bin") + ":" + env["PATH"], OSTRIVEL_SIM_STATE=os.path.join(root, "sim"),
               OSTRIVEL_SYSTEM_ROOT=root, XDG_CONFIG_HOME=os.path.join(root, "config"), TMPDIR=os.path.join(root, "tmp"),
               QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    desktop_colour()
    tray = subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "160",
                             "--height", "28", "--SetDockType", "true", "--transparent", "true", "--alpha", "0",
                             "--tint", "0xE8ECF2"], env=env)
    app = None
    step = "start"
    try:
        time.sleep(1)
        Atspi.init()
        menus = Menus()
        app = subprocess.Popen([os.path.join(folder, os.path.basename(args.app))], env=env)
        step = "the app on the accessibility bus"
        ours = wait_for("the app on the bus", the_app)

        step = "setup"
        setup = wait_for("Start Setup", lambda: find(ours, Atspi.Role.PUSH_BUTTON, "Start Setup"))
        press(setup)
        wait_for("the home screen", lambda: find(ours, Atspi.Role.PUSH_BUTTON, "Import"), 30)

        step = "the item in the tray"
        icon = wait_for("the tray icon", lambda: tray_icon(app.pid))
        print(f"tray_drive: the item sits at {icon.x},{icon.y}")

        step = "the menu, disconnected"
        menu = menus.open(icon)
        shown = [(name, enabled) for name, enabled, _ in entries(menu)]
        expected = [("Disconnected", False), ("Server: 192.0.2.10", False), ("Connect", True),
                    ("Open Ostrivel", True), ("Quit", True)]
        if shown != expected:
            raise Failed(f"menu {shown}, expected {expected}")
        print(f"tray_drive: menu {shown}")

        step = "connect from the menu"
        press(next(item for name, _, item in entries(menu) if name == "Connect"))
        wait_for("connected", lambda: entries(menu)[0][0].startswith("Connected 00:00:0"), 30)
        wait_for("a second counted", lambda: entries(menu)[0][0] == "Connected 00:00:02", 10)
        shown = [(name, enabled) for name, enabled, _ in entries(menu)]
        print(f"tray_drive: menu {shown}")
        if shown[2] != ("Disconnect", True):
            raise Failed(f"menu {shown}: no Disconnect")
        if args.screenshots:
            screenshot(os.path.join(args.screenshots, "tray-menu-connected-en.png"), [icon, centre(menu)[2]])
        close_menu()

        step = "closing the window hides it"
        window = find(ours, Atspi.Role.FRAME, "Ostrivel")
        close_window(app.pid)
        wait_for("the window hidden", lambda: not has(window, Atspi.StateType.SHOWING)
                 if window is not None else True, 10)
        pump(1)
        if app.poll() is not None:
            raise Failed(f"the app ended when its window closed (status {app.returncode})")

        step = "Open Ostrivel"
        menu = menus.open(icon)
        press(next(item for name, _, item in entries(menu) if name == "Open Ostrivel"))
        close_menu()
        wait_for("the window back", lambda: find(ours, Atspi.Role.PUSH_BUTTON, "Import") is not None
                 and has(find(ours, Atspi.Role.FRAME, "Ostrivel"), Atspi.StateType.SHOWING), 10)

        step = "disconnect and quit from the menu"
        menu = menus.open(icon)
        press(next(item for name, _, item in entries(menu) if name == "Disconnect"))
        wait_for("disconnected", lambda: entries(menu)[0][0] == "Disconnected", 30)
        press(next(item for name, _, item in entries(menu) if name == "Quit"))
        if app.wait(timeout=10) != 0:
            raise Failed(f"Quit ended the app with status {app.returncode}")
        print("tray_drive: passed")
        return 0
    except (Failed, StopIteration, subprocess.TimeoutExpired) as failure:
        print(f"tray_drive: failed at '{step}': {failure}", file=sys.stderr)
        if app is not None and the_app() is not None:
            print("tray_drive: what the app shows:", file=sys.stderr)
            for node in walk(the_app()):
                print(f"  {node.get_role_name()} '{node.get_name()}'", file=sys.stderr)
        for log in ("sim/calls.log", "Library/PrivilegedHelperTools/com.ostrivel.daemon/ostrivel-daemon.log"):
            path = os.path.join(root, log)
            if os.path.exists(path):
                print(f"tray_drive: the end of {log}:", file=sys.stderr)
                with open(path) as lines:
                    sys.stderr.writelines(lines.readlines()[-15:])
        return 1
    finally:
        if app is not None and app.poll() is None:
            app.kill()
            app.wait()
        tray.kill()
        tray.wait()
        subprocess.run([os.path.join(args.sim, "bin", "simctl"), "stop-all"], env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["rm", "-rf", root])


if __name__ == "__main__":
    sys.exit(main())
