#!/usr/bin/env python3
"""Runs COMMAND as a Wayland client of a private headless weston, on a session
bus of its own, and fails if it writes anything to standard error. Everything
started here is stopped again, pass or fail.

Usage: run_under_weston.py COMMAND [ARGS...]
"""
import pathlib
import sys

sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from private_desktop import ServiceError, Session  # noqa: E402


def main(command):
    with Session("weston") as session:
        try:
            session.start_session_bus()
            session.start_weston("headless")
        except ServiceError as error:
            print(f"FAIL: {error}", file=sys.stderr)
            return 1
        client = session.start("client", command, {"QT_QPA_PLATFORM": "wayland"}, stdout=sys.stdout)
        status = client.wait()
        errors = session.log("client").read_text(errors="replace")
        if errors:
            print("FAIL: the game wrote to standard error:\n" + errors, file=sys.stderr)
            return 1
        return status


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1:]))
