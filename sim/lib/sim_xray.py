"""xray run -c FILE: a SOCKS port that accepts on 127.0.0.1:10808 until the process is killed."""
import os
import signal
import socket
import sys

import simlib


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
    while True:
        conn, _ = srv.accept()
        conn.close()
