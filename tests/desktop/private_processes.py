"""What the desktop checks share: processes started in groups of their own,
stopped whole, and waits that fail with what they waited for."""
import os
import signal
import subprocess
import time


def spawn(command, env, log, **options):
    """Starts command in a process group of its own, its standard error in log."""
    with open(log, "w") as err:
        return subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=err, start_new_session=True,
                                **options)


def stop(process):
    """Ends process's whole group: politely, then after 5 s for good."""
    if process is None or process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()


def wait_for(what, predicate, timeout=15.0):
    """predicate's first true value; an AssertionError naming what after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.05)
