#!/usr/bin/python3
"""A small FTP server for the copy engines' tests and benchmarks.

One user with a password, a root folder, active mode only (PASV and EPSV are refused),
a command log with the password masked, a bounded lifetime, and a stall switch: while the
file "stall" exists in the control folder and holds a byte count N, a download sends N bytes
and then goes silent (for at most the lifetime). Listens on a free port of the given
address and writes the port to a file once it accepts connections.
"""

import argparse
import io
import os
import sys
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import ThreadedFTPServer

ARGS = None
LOG_LOCK = threading.Lock()


def log_line(text):
    with LOG_LOCK:
        with open(ARGS.log, "a", encoding="utf-8") as log:
            log.write(text + "\n")


def stall_after():
    try:
        with open(os.path.join(ARGS.control, "stall"), encoding="ascii") as switch:
            return int(switch.read().strip() or "0")
    except (OSError, ValueError):
        return None


class StallingFile:
    """A file that goes silent after a number of bytes."""

    def __init__(self, file, limit):
        self._file = file
        self._limit = limit

    def fileno(self):
        raise io.UnsupportedOperation("no sendfile while stalling")

    def read(self, size=-1):
        left = self._limit - self._file.tell()
        if left <= 0:
            time.sleep(ARGS.lifetime)
            return b""
        if size < 0 or size > left:
            size = left
        return self._file.read(size)

    def __getattr__(self, name):
        return getattr(self._file, name)


class StandInFS(AbstractedFS):
    def open(self, filename, mode):
        file = super().open(filename, mode)
        limit = stall_after() if "r" in mode else None
        return StallingFile(file, limit) if limit is not None else file


class StandInHandler(FTPHandler):
    permit_foreign_addresses = False
    abstracted_fs = StandInFS

    def pre_process_command(self, line, cmd, arg):
        shown = "PASS ******" if cmd.upper() == "PASS" else line
        log_line(shown)
        return super().pre_process_command(line, cmd, arg)

    def ftp_PASV(self, line):
        self.respond("502 Passive mode is not offered here.")

    def ftp_EPSV(self, line):
        self.respond("502 Passive mode is not offered here.")


def watch_parent(parent):
    # Ends with the process that started it, and in any case after the lifetime.
    deadline = time.monotonic() + ARGS.lifetime
    while time.monotonic() < deadline:
        if os.getppid() != parent:
            break
        time.sleep(0.2)
    os._exit(0)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--address", default="127.0.0.2")
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--control", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password-file", required=True)
    parser.add_argument("--lifetime", type=float, default=300.0)
    ARGS = parser.parse_args()

    with open(ARGS.password_file, encoding="utf-8") as secret:
        password = secret.read().strip()
    authorizer = DummyAuthorizer()
    authorizer.add_user(ARGS.user, password, ARGS.root, perm="elradfmw")
    StandInHandler.authorizer = authorizer
    StandInHandler.banner = "stand-in ready"
    server = ThreadedFTPServer((ARGS.address, 0), StandInHandler)
    port = server.socket.getsockname()[1]
    temporary = ARGS.port_file + ".tmp"
    with open(temporary, "w", encoding="ascii") as out:
        out.write("%d\n" % port)
    os.replace(temporary, ARGS.port_file)
    threading.Thread(target=watch_parent, args=(os.getppid(),), daemon=True).start()
    import logging
    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
    server.serve_forever(timeout=0.5, handle_exit=True)


if __name__ == "__main__":
    main()
