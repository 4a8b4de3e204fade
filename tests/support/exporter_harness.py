"""What the scripts that run the exporter end to end share
(trials/export_trials.py, wine/export_under_wine.py): their failures, a home
of the run's own for the program, the files it leaves, the processes they
wait for, and the Oracle-protocol test server.

Imported by those scripts from this folder; nothing runs on import.
"""

import os
import subprocess


class Failure(Exception):
    """A check of a script that did not hold."""


def check(condition, message):
    if not condition:
        raise Failure(message)


def isolated_environment(home):
    """This process's environment with `home` as the user's home and its
    config and data folders inside it, so that a run reads and leaves nothing
    of the machine's user; a password in this environment is not passed on."""
    env = {k: v for k, v in os.environ.items() if k != "VELORA_PASSWORD"}
    env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_DATA_HOME=os.path.join(home, "data"))
    return env


def settings_file(folder, content=""):
    """A settings file of the run's own, so that a run depends on its options
    and `content` alone; its path."""
    path = os.path.join(folder, "velora-exporter.ini")
    with open(path, "w") as f:
        f.write(content)
    return path


def files_in(folder):
    """The names in `folder`, sorted; none when there is no such folder."""
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


def wait_or_kill(process, seconds):
    """Waits up to `seconds` for `process` to end, else kills it; whether it
    ended by itself."""
    try:
        process.wait(timeout=seconds)
        return True
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return False


def mount_namespaces_available():
    """Whether this process may make a mount namespace of its own (unshare -m)."""
    return subprocess.run(["unshare", "-m", "true"], capture_output=True).returncode == 0


class OracleTestServer:
    """The Oracle-protocol test server over a database, on a free loopback
    port: it prints "PORT n" once listening and ends at the end of its input
    (close) or after `idle_exit` seconds without a connection."""

    def __init__(self, program, database, user, idle_exit, env=None, stderr=None):
        self.process = subprocess.Popen(
            [program, "--db", database, "--user", user, "--port", "0", "--idle-exit", str(idle_exit)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=stderr, env=env, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("PORT "):
            self.close()
            raise Failure("the test server did not start: %r" % line)
        self.port = int(line.split()[1])

    def close(self, seconds=30):
        self.process.stdin.close()
        wait_or_kill(self.process, seconds)
