#!/usr/bin/python3
"""velora-export.exe under Wine, end to end and at its faults.

The 64-bit Windows exporter connects over loopback to the Oracle-protocol
test server (a Linux program answering from a demo database) and must write
the sales file the Linux exporter writes straight from that database, byte
for byte, and a product master workbook that xlrd reads with the same cells.
Then the faults an operator meets on Windows: a target folder with spaces
and letters outside the ANSI code page, a read-only target folder, a
read-only target file, and a target file another program holds open without
sharing. Each must end in an error naming the file, the old file kept and
no temporary file left.

Needs the Windows build (VELORA_WINDOWS_BUILD, e.g. build/windows-x64, as
scripts/test sets after building it); without it the test is skipped
(exit 77). Servers listen on loopback only and end with the test.
"""

import argparse
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from exporter_harness import (Failure, OracleTestServer, check, files_in, isolated_environment,  # noqa: E402
                              mount_namespaces_available, settings_file)

SKIP = 77
PERIOD = ("2017-01-01", "2018-12-31")
RUN_SECONDS = 300


def windows_path(path):
    """The Wine name of a Linux path (drive Z: is the root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Runner:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.env = dict(isolated_environment(os.path.join(work, "home")), VELORA_PASSWORD="tiger")
        os.makedirs(self.env["XDG_CONFIG_HOME"], exist_ok=True)
        # An empty settings file: the run depends on its options alone.
        self.settings = settings_file(work)
        self.prefix_command = []

    def read_only(self, folder):
        """Runs the next Windows programs with `folder` read-only (see faults)."""
        self.stop_wine_server()
        self.prefix_command = ["unshare", "-m", "sh", "-c",
                               'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" || exit 99; "$@"; '
                               'status=$?; "%s" -k; exit $status' % self.args.wineserver, folder]

    def settings_file_named(self, program):
        """The settings file velora-export.exe's --help names."""
        result = subprocess.run(self.prefix_command + [self.args.wine_run, program, "--help"], env=self.env,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=RUN_SECONDS)
        found = re.search(r"settings file to read \(default: (.*)\)", result.stdout.decode("utf-8", "replace"))
        check(result.returncode == 0 and found, "--help names no settings file:\n" + text(result))
        return found.group(1)

    def stop_wine_server(self):
        """Ends the Wine server of the build's prefix and waits for it."""
        env = dict(self.env, WINEPREFIX=os.path.join(self.args.windows_build, "wineprefix"))
        subprocess.run([self.args.wineserver, "-k"], env=env, capture_output=True, timeout=60)
        subprocess.run([self.args.wineserver, "-w"], env=env, capture_output=True, timeout=60)

    def windows_export(self, port, target, period=PERIOD):
        command = self.prefix_command + [self.args.wine_run, self.args.windows_exe, "--settings", windows_path(self.settings),
                   "--server", "127.0.0.1:%d:KORDAN" % port, "--user", "scott", "--from", period[0],
                   "--to", period[1], "--dir", target]
        return subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=RUN_SECONDS)

    def linux_export(self, database, target, period=PERIOD):
        command = [self.args.linux_exporter, "--settings", self.settings, "--server", "sqlite:" + database,
                   "--from", period[0], "--to", period[1], "--dir", target]
        return subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=RUN_SECONDS)


def text(result):
    return (result.stdout + result.stderr).decode("utf-8", "replace")


def without_time(name):
    """A file name without the time of the run ("...-174608.csv")."""
    stem, extension = os.path.splitext(name)
    return stem.rsplit("-", 1)[0] + extension


TIME_OF_DAY = re.compile(r"\d{1,2}[:.]\d{2}([:.]\d{2})?(\s*[AP]M)?")


def workbook_cells(path):
    import xlrd
    book = xlrd.open_workbook(path)
    cells = []
    for sheet in book.sheets():
        for row in range(sheet.nrows):
            for column in range(sheet.ncols):
                value = sheet.cell_value(row, column)
                if isinstance(value, str):
                    # The title carries the time of the run.
                    value = TIME_OF_DAY.sub("<time>", value)
                cells.append((sheet.name, row, column, sheet.cell_type(row, column), value))
    return cells


def same_export(runner, server, database, work):
    oracle = os.path.join(work, "over-oracle")
    embedded = os.path.join(work, "embedded")
    result = runner.windows_export(server.port, windows_path(oracle))
    check(result.returncode == 0, "the Windows export failed:\n" + text(result))
    result = runner.linux_export(database, embedded)
    check(result.returncode == 0, "the Linux export failed:\n" + text(result))
    windows_files, linux_files = files_in(oracle), files_in(embedded)
    check(len(windows_files) == 2 and len(linux_files) == 2,
          "two files each expected: %s / %s" % (windows_files, linux_files))
    check([without_time(n) for n in windows_files] == [without_time(n) for n in linux_files],
          "different names: %s / %s" % (windows_files, linux_files))
    csv = [n for n in windows_files if n.endswith(".csv")][0]
    linux_csv = [n for n in linux_files if n.endswith(".csv")][0]
    with open(os.path.join(oracle, csv), "rb") as a, open(os.path.join(embedded, linux_csv), "rb") as b:
        check(a.read() == b.read(), "the sales files differ")
    xls = [n for n in windows_files if n.endswith(".xls")][0]
    linux_xls = [n for n in linux_files if n.endswith(".xls")][0]
    windows_cells = workbook_cells(os.path.join(oracle, xls))
    linux_cells = workbook_cells(os.path.join(embedded, linux_xls))
    check(windows_cells == linux_cells, "the workbooks' cells differ: %s" %
          [pair for pair in zip(windows_cells, linux_cells) if pair[0] != pair[1]][:5])
    return len(windows_cells)


def one_day_with_sales(runner, database, work):
    """A day of the demo period with sales: its sales file has a fixed name."""
    for day in ("2017-03-01", "2017-03-02", "2017-03-03", "2017-03-06", "2017-03-07", "2017-03-08"):
        probe = os.path.join(work, "probe-" + day)
        if runner.linux_export(database, probe, (day, day)).returncode == 0:
            shutil.rmtree(probe)
            return day
    raise Failure("no day with sales found in the demo database")


def expect_refused(runner, port, folder, day, old_name, old_bytes, what):
    result = runner.windows_export(port, windows_path(folder), (day, day))
    output = text(result)
    check(result.returncode == 1, "%s: exit %d, expected 1:\n%s" % (what, result.returncode, output))
    check(old_name in output, "%s: the error does not name %s:\n%s" % (what, old_name, output))
    if old_bytes is not None:
        with open(os.path.join(folder, old_name), "rb") as f:
            check(f.read() == old_bytes, "%s: the old file changed" % what)
    left = [n for n in files_in(folder) if n.endswith(".part")]
    check(not left, "%s: temporary files left: %s" % (what, left))
    return output.strip().splitlines()[-1]


def faults(runner, server, database, work, report):
    day = one_day_with_sales(runner, database, work)
    sales_name = "KORDAN-PENJUALAN-%s.csv" % day
    old = b"the operator's earlier file\r\n"

    # Spaces and letters outside any single ANSI code page.
    odd = os.path.join(work, "Laporan Penjualan \u00e9t\u00e9 \u0416\u0443\u0440\u043d\u0430\u043b \u6771\u4eac")
    result = runner.windows_export(server.port, windows_path(odd), (day, day))
    check(result.returncode == 0, "folder with spaces and non-ASCII letters:\n" + text(result))
    check(sales_name in files_in(odd), "no sales file in %s: %s" % (odd, files_in(odd)))
    check(os.path.basename(odd) in text(result), "the printed paths lose the folder's letters:\n" + text(result))
    report("folder with spaces and non-ASCII letters: written")

    # A read-only target file (the Windows read-only attribute).
    folder = os.path.join(work, "read-only file")
    os.makedirs(folder)
    target = os.path.join(folder, sales_name)
    with open(target, "wb") as f:
        f.write(old)
    os.chmod(target, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
    report("read-only target file: " + expect_refused(runner, server.port, folder, day, sales_name, old,
                                                      "read-only target file"))

    # A target file held open without sharing by another program.
    folder = os.path.join(work, "held file")
    os.makedirs(folder)
    target = os.path.join(folder, sales_name)
    with open(target, "wb") as f:
        f.write(old)
    release = os.path.join(work, "release-held-file")
    holder = subprocess.Popen([runner.args.wine_run, runner.args.holder, windows_path(target),
                               windows_path(release), "240"],
                              env=runner.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True)
    try:
        line = holder.stdout.readline()
        check(line.strip() == "HELD", "the holder did not open the file: %r" % line)
        report("target file held open without sharing: " +
               expect_refused(runner, server.port, folder, day, sales_name, None, "held target file"))
    finally:
        open(release, "w").close()
        holder.wait(timeout=60)
    with open(target, "rb") as f:
        check(f.read() == old, "held target file: the old file changed")

    # A read-only target folder. The tests run as root, whom no permission
    # stops, so the folder is made read-only by a read-only bind mount in a
    # mount namespace of the run's own, with a Wine server started inside it
    # (the server opens the files).
    folder = os.path.join(work, "read-only folder")
    os.makedirs(folder)
    target = os.path.join(folder, sales_name)
    with open(target, "wb") as f:
        f.write(old)
    if not mount_namespaces_available():
        report("read-only target folder: not tried (no mount namespace here)")
        return
    runner.read_only(folder)
    try:
        report("read-only target folder: " + expect_refused(runner, server.port, folder, day, sales_name, old,
                                                            "read-only target folder"))
    finally:
        runner.prefix_command = []


def places(runner, work, report):
    """Where the Windows program looks for its settings: beside itself when a
    file is there or the folder can be written (a portable copy), else in
    %APPDATA%\\Velora Exporter."""
    folder = os.path.join(work, "Velora portable")
    os.makedirs(folder)
    program = os.path.join(folder, "velora-export.exe")
    shutil.copy(runner.args.windows_exe, program)
    beside = windows_path(os.path.join(folder, "velora-exporter.ini"))
    named = runner.settings_file_named(program)
    check(named == beside, "writable program folder: %s, expected %s" % (named, beside))
    report("settings of a program in a writable folder: beside it")
    if not mount_namespaces_available():
        report("settings of a program in a read-only folder: not tried (no mount namespace here)")
        return
    runner.read_only(folder)
    try:
        named = runner.settings_file_named(program)
        check(named.lower().endswith("\\appdata\\roaming\\velora exporter\\velora-exporter.ini"),
              "read-only program folder: %s, expected %%APPDATA%%\\Velora Exporter\\velora-exporter.ini" % named)
        report("settings of a program in a read-only folder: " + named)
        with open(os.path.join(folder, "velora-exporter.ini"), "w") as f:
            f.write("[Setting]\n")
        named = runner.settings_file_named(program)
        check(named == beside, "read-only program folder with a settings file: %s, expected %s" % (named, beside))
        report("settings file beside a program in a read-only folder: used")
    finally:
        runner.prefix_command = []


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--linux-exporter", required=True)
    parser.add_argument("--oracle-server", required=True)
    parser.add_argument("--demo-db", required=True, help="the kordan_demo_db program")
    parser.add_argument("--windows-build", default=os.environ.get("VELORA_WINDOWS_BUILD", ""))
    parser.add_argument("--wineserver", default="/usr/lib/wine/wineserver")
    args = parser.parse_args()
    if not args.windows_build:
        print("skipped: no Windows build given (VELORA_WINDOWS_BUILD; scripts/test sets it after building one)")
        return SKIP
    args.windows_exe = os.path.join(args.windows_build, "src", "cli", "velora-export.exe")
    args.wine_run = os.path.join(args.windows_build, "wine-run")
    args.holder = os.path.join(args.windows_build, "tests", "hold_file_open.exe")
    for needed in (args.windows_exe, args.wine_run, args.holder):
        if not os.path.exists(needed):
            print("skipped: %s is missing (a Windows build with wine64)" % needed)
            return SKIP

    work = tempfile.mkdtemp(prefix="velora-wine-")
    started = time.monotonic()
    server = None
    try:
        database = os.path.join(work, "demo.db")
        subprocess.run([args.demo_db, "--out", database, "--lines", "2000"], check=True, timeout=300,
                       stdout=subprocess.DEVNULL)
        server = OracleTestServer(args.oracle_server, database, "scott:tiger:12c", idle_exit=300)
        runner = Runner(args, work)
        cells = same_export(runner, server, database, work)
        print("same sales file and workbook (%d cells) from velora-export.exe over Oracle as from the Linux "
              "exporter over the embedded database" % cells)
        faults(runner, server, database, work, print)
        places(runner, work, print)
    except Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    finally:
        if server is not None:
            server.close()
        for root, folders, _ in os.walk(work):
            for folder in folders:
                os.chmod(os.path.join(root, folder), stat.S_IRWXU)
        shutil.rmtree(work, ignore_errors=True)
    print("%.0f s" % (time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
