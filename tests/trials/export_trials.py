#!/usr/bin/python3
"""Fault trials of velora-export: kills in the middle of exports, a full
disk, and a stalled Oracle server.

Each trial runs the real program on the demo database (made in the trial's
own folder) and checks what it leaves:

  kills      SIGKILL, SIGTERM and SIGINT at random moments of an export. A
             final file must never be partial (the sales file equals the
             one of an undisturbed run, the workbook opens with xlrd and has
             its rows); a SIGTERM or SIGINT ends with status 130 and leaves
             no temporary file; the temporary files that SIGKILLs leave are
             removed by the next export.
  full disk  the target folder on a small tmpfs (in a private mount
             namespace when run as root; otherwise a file size limit plays
             the full disk): the export fails with the system's reason and
             leaves no partial final file and no temporary file.
  stalled    a loopback port that accepts and never answers, and a test
             server frozen (SIGSTOP) in the middle of an export: SIGINT must
             end the run with status 130 at once.

--short runs a few of each (for the test command); --long gives the figures.
Everything listens on loopback only and every wait is bounded.
"""

import argparse
import json
import os
import random
import re
import resource
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from exporter_harness import (Failure, OracleTestServer, check, files_in, isolated_environment,  # noqa: E402
                              mount_namespaces_available, settings_file, wait_or_kill)

MONTH = ["--from", "01/03/2017", "--to", "31/03/2017"]
TWO_YEARS = ["--from", "01/01/2017", "--to", "31/12/2018"]
RUN_LIMIT = 120  # seconds any one run of the exporter may take


class Exporter:
    """Runs velora-export with the trial's own home, data and settings."""

    def __init__(self, program, work):
        self.program = program
        self.work = work
        self.env = isolated_environment(work)
        self.settings = settings_file(work, "[general]\n")
        self.count = 0

    def start(self, args, extra_env=None, preexec=None):
        self.count += 1
        out = open(os.path.join(self.work, "out-%d.txt" % self.count), "w+b")
        err = open(os.path.join(self.work, "err-%d.txt" % self.count), "w+b")
        env = dict(self.env)
        env.update(extra_env or {})
        proc = subprocess.Popen([self.program, "--settings", self.settings] + args, stdin=subprocess.DEVNULL,
                                stdout=out, stderr=err, env=env, preexec_fn=preexec)
        proc.out_file, proc.err_file = out, err
        return proc

    @staticmethod
    def finish(proc, limit=RUN_LIMIT):
        if not wait_or_kill(proc, limit):
            raise Failure("the exporter ran longer than %d s" % limit)
        proc.out_file.seek(0)
        proc.err_file.seek(0)
        out, err = proc.out_file.read().decode(errors="replace"), proc.err_file.read().decode(errors="replace")
        proc.out_file.close()
        proc.err_file.close()
        return proc.returncode, out, err

    def run(self, args, **kwargs):
        return self.finish(self.start(args, **kwargs))

    def ensure_demo(self):
        """Makes the demo database, so that timed runs only export."""
        status, out, err = self.run(["--demo", "--dir", os.path.join(self.work, "warm-up")] + MONTH)
        check(status == 0, "the demo export failed: " + err)


def export_files(folder):
    names = files_in(folder)
    finals = [n for n in names if n.startswith("KORDAN-") and (n.endswith(".csv") or n.endswith(".xls"))]
    temporaries = [n for n in names if n.startswith(".KORDAN-")]
    return finals, temporaries


def owned_by(temporary, pid):
    """Whether a temporary file's name is that of process `pid` here."""
    return (".%s-%d-" % (socket.gethostname(), pid)) in temporary


def workbook_rows(path):
    import xlrd
    book = xlrd.open_workbook(path)
    sheet = book.sheet_by_index(0)
    return sheet.nrows, sheet.row_values(sheet.nrows - 1)


class Reference:
    """What an undisturbed export writes."""

    def __init__(self, exporter, period, folder):
        exporter.ensure_demo()
        started = time.monotonic()
        status, out, err = exporter.run(["--demo", "--dir", folder] + period)
        self.seconds = time.monotonic() - started
        check(status == 0, "the reference export failed: " + err)
        paths = out.splitlines()[:2]
        with open(paths[0], "rb") as f:
            self.sales = f.read()
        self.rows = workbook_rows(paths[1])

    def check_final(self, folder, name):
        path = os.path.join(folder, name)
        if name.endswith(".csv"):
            with open(path, "rb") as f:
                check(f.read() == self.sales, "partial sales file " + name)
        else:
            try:
                rows = workbook_rows(path)
            except Exception as e:  # any reader failure is a damaged file
                raise Failure("unreadable workbook %s: %s" % (name, e))
            check(rows == self.rows, "workbook %s has other rows" % name)


def kill_trials(exporter, period, kills, signals, seed):
    folder = os.path.join(exporter.work, "kills")
    reference = Reference(exporter, period, os.path.join(exporter.work, "reference"))
    rng = random.Random(seed)
    plan = [signal.SIGKILL] * kills + [rng.choice([signal.SIGTERM, signal.SIGINT]) for _ in range(signals)]
    rng.shuffle(plan)
    checked = set()
    left_by_kills = 0
    interrupted = 0
    ended_before_handlers = 0
    killed_mid_run = 0
    # The moments are spread over an export's length; a run that ends
    # before its signal shows that the machine is faster now.
    length = reference.seconds
    for sig in plan:
        proc = exporter.start(["--demo", "--dir", folder] + period)
        started = time.monotonic()
        deadline = started + rng.uniform(0.0, length)
        while time.monotonic() < deadline and proc.poll() is None:
            time.sleep(0.01)
        if proc.poll() is not None:
            length = min(length, time.monotonic() - started)
        proc.send_signal(sig)
        status, out, err = exporter.finish(proc)
        finals, temporaries = export_files(folder)
        for name in finals:
            if name not in checked:
                reference.check_final(folder, name)
                checked.add(name)
        if sig == signal.SIGKILL:
            mine = [t for t in temporaries if owned_by(t, proc.pid)]
            left_by_kills += len(mine)
            killed_mid_run += 1 if status == -signal.SIGKILL else 0
        else:
            # A signal in the first milliseconds, before the program has
            # set its handlers, ends it as the system does (nothing written).
            check(status in (0, 130, -sig), "status %d after %s: %s" % (status, sig.name, err))
            check(not [t for t in temporaries if owned_by(t, proc.pid)],
                  "%s left a temporary file: %s" % (sig.name, temporaries))
            if status == -sig:
                ended_before_handlers += 1
            if status == 130:
                interrupted += 1
                check("interrupted;" in err, "no word of what was written: " + err)
    # An export after the kills removes what they left.
    status, out, err = exporter.run(["--demo", "--dir", folder] + period)
    check(status == 0, "the export after the kills failed: " + err)
    finals, temporaries = export_files(folder)
    check(not temporaries, "temporary files stayed: %s" % temporaries)
    for name in finals:
        if name not in checked:
            reference.check_final(folder, name)
    return {"kills": kills, "killed_before_finishing": killed_mid_run, "signals": signals,
            "interrupted_with_130": interrupted, "ended_by_the_signal_at_start": ended_before_handlers,
            "final_files_checked": len(checked), "temporary_files_left_by_kills": left_by_kills,
            "temporary_files_left_at_end": len(temporaries), "undisturbed_run_seconds": round(reference.seconds, 2),
            "kill_window_seconds_at_end": round(length, 2)}


def full_disk_case(exporter, period, folder, size, want_sales):
    """One export into a folder that holds `size` bytes; runs inside the
    private mount namespace or under the file size limit."""
    status, out, err = exporter.run(["--demo", "--dir", folder] + period)
    finals, temporaries = export_files(folder)
    check(status == 1, "status %d on a full disk: %s" % (status, err))
    reason = "No space left on device" if size else "File too large"
    check(reason in err, "the system's reason is missing: " + err)
    check(not temporaries, "temporary files stayed: %s" % temporaries)
    sales = [n for n in finals if n.endswith(".csv")]
    check(not [n for n in finals if n.endswith(".xls")], "a workbook on a full disk: %s" % finals)
    check(len(sales) == (1 if want_sales else 0), "sales files %s" % sales)
    return err.strip().splitlines()[-1]


def full_disk_inner(args):
    """Runs in a private mount namespace: a tmpfs of the given size."""
    exporter = Exporter(args.exporter, args.work)
    folder = os.path.join(args.work, "full")
    os.makedirs(folder, exist_ok=True)
    subprocess.run(["mount", "--make-rprivate", "/"], check=True)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % args.size, "tmpfs", folder], check=True)
    message = full_disk_case(exporter, MONTH, os.path.join(folder, "out"), args.size, args.want_sales)
    print(json.dumps({"message": message}))


def full_disk_trials(exporter, script):
    reference = os.path.join(exporter.work, "reference-month")
    Reference(exporter, MONTH, reference)
    sales_size = max(os.path.getsize(os.path.join(reference, n)) for n in os.listdir(reference)
                     if n.endswith(".csv"))
    results = []
    namespace = os.geteuid() == 0 and mount_namespaces_available()
    for size, want_sales in ((sales_size // 2, False), (sales_size + 200 * 1024, True)):
        if namespace:
            inner = subprocess.run(["unshare", "-m", sys.executable, script, "--full-disk-inner", "--exporter",
                                    exporter.program, "--work", exporter.work, "--size", str(size)] +
                                   (["--want-sales"] if want_sales else []),
                                   capture_output=True, text=True, timeout=RUN_LIMIT)
            check(inner.returncode == 0, "full disk (tmpfs %d bytes): %s%s" % (size, inner.stdout, inner.stderr))
            message = json.loads(inner.stdout.strip().splitlines()[-1])["message"]
        else:
            def limit(size=size):
                signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
                resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
            folder = os.path.join(exporter.work, "limited-%d" % size)
            status, out, err = exporter.run(["--demo", "--dir", folder] + MONTH, preexec=limit)
            finals, temporaries = export_files(folder)
            check(status == 1 and "File too large" in err, "status %d under a size limit: %s" % (status, err))
            check(not temporaries and len(finals) == (1 if want_sales else 0), "left %s" % (finals + temporaries))
            message = err.strip().splitlines()[-1]
        results.append({"space": size, "sales_file_fits": want_sales, "message": message})
    return {"how": "tmpfs" if namespace else "file size limit", "cases": results}


def durability_trial(exporter):
    """Under strace: each file is synced before its rename into place and
    its folder after it, for both files."""
    strace = "/usr/bin/strace"
    if not os.path.exists(strace):
        return {"skipped": "no strace"}
    folder = os.path.join(exporter.work, "durable")
    log = os.path.join(exporter.work, "strace.txt")
    exporter.ensure_demo()
    out = subprocess.run([strace, "-f", "-qq", "-e", "trace=openat,fsync,fdatasync,rename,renameat,renameat2",
                          "-o", log, exporter.program, "--settings", exporter.settings, "--demo", "--dir", folder] + MONTH,
                         env=exporter.env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                         timeout=RUN_LIMIT)
    if out.returncode != 0 and "ptrace" in out.stderr:
        return {"skipped": "the program cannot run under strace here (a sanitizer build?)"}
    check(out.returncode == 0, "the traced export failed: " + out.stderr)
    fd_paths = {}
    events = []
    call = re.compile(r'^\d+\s+(\w+)\((.*)\)\s+=\s+(-?\d+)')
    with open(log) as f:
        for line in f:
            m = call.match(line)
            if not m:
                continue
            name, arguments, result = m.group(1), m.group(2), int(m.group(3))
            paths = re.findall(r'"((?:[^"\\]|\\.)*)"', arguments)
            if name == "openat" and result >= 0 and paths:
                fd_paths[result] = os.path.normpath(paths[0])
            elif name in ("fsync", "fdatasync") and result == 0:
                events.append(("sync", fd_paths.get(int(arguments.split(",")[0]), "?")))
            elif name.startswith("rename") and result == 0 and len(paths) >= 2:
                events.append(("rename", os.path.normpath(paths[0]), os.path.normpath(paths[1])))
    finals = [e for e in events if e[0] == "rename" and os.path.dirname(e[2]) == os.path.normpath(folder)]
    check(len(finals) == 2, "expected two renames into the folder, saw %s" % finals)
    for rename in finals:
        position = events.index(rename)
        before = [e[1] for e in events[:position] if e[0] == "sync"]
        after = [e[1] for e in events[position + 1:] if e[0] == "sync"]
        check(rename[1] in before, "%s was not synced before its rename" % rename[1])
        check(os.path.normpath(folder) in after, "the folder was not synced after %s" % rename[2])
    return {"files_synced_before_rename_and_folder_after": len(finals)}


class SilentListener:
    """A loopback port that accepts connections and never says a word."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(8)
        self.sock.settimeout(0.2)
        self.port = self.sock.getsockname()[1]
        self.held = []
        self.stop = False
        self.thread = threading.Thread(target=self.accept, daemon=True)
        self.thread.start()

    def accept(self):
        while not self.stop:
            try:
                self.held.append(self.sock.accept()[0])
            except socket.timeout:
                pass

    def close(self):
        self.stop = True
        self.thread.join()
        for c in self.held:
            c.close()
        self.sock.close()


def interrupt_and_time(exporter, proc, wait_before):
    time.sleep(wait_before)
    check(proc.poll() is None, "the exporter ended before the signal")
    signalled = time.monotonic()
    proc.send_signal(signal.SIGINT)
    status, out, err = exporter.finish(proc, limit=30)
    seconds = time.monotonic() - signalled
    check(status == 130, "status %d after SIGINT on a stalled server: %s" % (status, err))
    check(seconds < 5, "%.1f s from SIGINT to exit" % seconds)
    return seconds, err


def stalled_trials(exporter, server_program, rounds):
    figures = {"silent_port": [], "frozen_server": []}
    password = {"VELORA_PASSWORD": "trial-password"}
    for _ in range(rounds):
        listener = SilentListener()
        try:
            folder = os.path.join(exporter.work, "stalled")
            proc = exporter.start(["--server", "127.0.0.1:%d:KORDAN" % listener.port, "--user", "USERQTL0",
                                   "--dir", folder] + MONTH, extra_env=password)
            seconds, err = interrupt_and_time(exporter, proc, 1.0)
            figures["silent_port"].append(round(seconds, 3))
            check(export_files(folder) == ([], []), "files after a stalled connect")
        finally:
            listener.close()
    if not server_program:
        return figures
    database = os.path.join(exporter.work, "data", "velora-exporter", "kordan-demo.db")
    for round_number in range(rounds):
        env = dict(os.environ, TRIAL_PASSWORD="trial-password")
        server = OracleTestServer(server_program, database, "USERQTL0:env:TRIAL_PASSWORD:12c", idle_exit=60,
                                  env=env, stderr=subprocess.DEVNULL)
        try:
            folder = os.path.join(exporter.work, "frozen-%d" % round_number)
            proc = exporter.start(["--server", "127.0.0.1:%d:KORDAN" % server.port, "--user", "USERQTL0", "--dir",
                                   folder] + TWO_YEARS, extra_env=password)
            time.sleep(0.3 + 0.3 * round_number)
            server.process.send_signal(signal.SIGSTOP)
            seconds, err = interrupt_and_time(exporter, proc, 1.0)
            figures["frozen_server"].append(round(seconds, 3))
            finals, temporaries = export_files(folder)
            check(not temporaries, "temporary files after a frozen server: %s" % temporaries)
        finally:
            server.process.send_signal(signal.SIGCONT)
            server.close(seconds=10)
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exporter", required=True, help="the velora-export program")
    parser.add_argument("--oracle-server", help="the loopback Oracle test server (frozen-server trial)")
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--short", action="store_true", help="a few of each trial (the default)")
    mode.add_argument("--long", action="store_true", help="many kills on a two-year export, for figures")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--work", help=argparse.SUPPRESS)
    parser.add_argument("--full-disk-inner", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--size", type=int, help=argparse.SUPPRESS)
    parser.add_argument("--want-sales", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.full_disk_inner:
        full_disk_inner(args)
        return 0

    with tempfile.TemporaryDirectory(prefix="velora-trials-") as work:
        exporter = Exporter(os.path.abspath(args.exporter), work)
        results = {}
        try:
            if args.long:
                results["kills"] = kill_trials(exporter, TWO_YEARS, kills=60, signals=20, seed=args.seed)
            else:
                results["kills"] = kill_trials(exporter, MONTH, kills=4, signals=2, seed=args.seed)
            results["durability"] = durability_trial(exporter)
            results["full_disk"] = full_disk_trials(exporter, os.path.abspath(__file__))
            results["stalled"] = stalled_trials(exporter, args.oracle_server, 5 if args.long else 1)
        except Failure as failure:
            print(json.dumps(results, indent=2))
            print("TRIAL FAILED: %s" % failure)
            return 1
        print(json.dumps(results, indent=2))
        print("all trials passed")
        return 0


if __name__ == "__main__":
    sys.exit(main())
