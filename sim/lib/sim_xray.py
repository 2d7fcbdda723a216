"""xray run -c FILE: a SOCKS port that accepts on 127.0.0.1:10808 until the process is killed.

The process that the daemon started is the one that listens. SIGUSR1 closes the listener and leaves
the process running, as an xray that lost its port."""
import os
import signal
import socket
import sys

import simlib


class _LosePort(Exception):
    pass


def _lose_port(signum, frame):
    raise _LosePort()


def main():
    simlib.start()
    simlib.register("xray")
    simlib.on_term(lambda: None)
    if simlib.flag("xray_no_listen"):
        while True:
            signal.pause()
    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        srv.bind(("127.0.0.1", 10808))
    except OSError as e:
        sys.stderr.write(f"xray: listen tcp 127.0.0.1:10808: {e}\n")
        sys.exit(1)
    srv.listen(64)
    signal.signal(signal.SIGUSR1, _lose_port)
    try:
        while True:
            conn, _ = srv.accept()
            conn.close()
    except _LosePort:
        srv.close()
    while True:
        signal.pause()
