// bench_query --db FILE [--start 1-Jan-17] [--end 31-Dec-18] [--runs 3]
//
// Runs the sales template over a (demo) KORDAN database through the
// data-access layer and walks every field of every record (null test and
// text form, as the sales writer does); then runs the sqlite3 shell on the
// same translated query (the Oracle-compatible functions loaded as an
// extension) with its output to /dev/null. Prints one line:
//   rows_per_s=... peak_rss_mb=... ratio_vs_sqlite3_shell=...
// Times are CPU seconds (user + system; the shell's measured on the child),
// best of the runs on each side, so that a busy machine does not skew the
// ratio; wall-clock times are printed on stderr.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/sql_substitution.h"
#include "app/sql_templates.h"
#include "db/connection.h"
#include "db/query.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds(const rusage& u) {
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double SelfCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return CpuSeconds(u);
}

struct Timing {
    double cpu = 1e300;
    double wall = 1e300;
};

struct OurRun {
    Timing time;
    std::int64_t rows = 0;
    std::string translated;
};

OurRun RunOurs(const std::string& db, const std::string& sql) {
    OurRun run;
    const auto start = Clock::now();
    const double cpu_start = SelfCpuSeconds();
    vdb::Connection connection;
    connection.SetServer("sqlite:" + db);
    connection.Open();
    vdb::Query query(&connection);
    query.Sql().SetText(sql);
    query.Open();
    std::string line;
    std::size_t bytes = 0;
    const int fields = query.FieldCount();
    for (query.First(); !query.Eof(); query.Next()) {
        line.clear();
        for (int i = 0; i < fields; ++i) {
            const vdb::Field& f = query.FieldByIndex(i);
            if (f.IsNull())
                line += "NULL";
            else
                f.AppendText(line);
            line.push_back('|');
        }
        bytes += line.size();
        ++run.rows;
    }
    run.translated = query.ExecutedSql();
    query.Close();
    connection.Close();
    run.time.cpu = SelfCpuSeconds() - cpu_start;
    run.time.wall = std::chrono::duration<double>(Clock::now() - start).count();
    if (bytes == 0 && run.rows > 0) throw std::runtime_error("nothing read");
    return run;
}

Timing RunShell(const std::string& db, const std::string& script_path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, script_path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string program = "sqlite3";
    std::string readonly = "-readonly";
    std::string batch = "-batch";
    std::string file = db;
    char* argv[] = {program.data(), readonly.data(), batch.data(), file.data(), nullptr};
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "sqlite3", &actions, nullptr, argv, environ) != 0)
        throw std::runtime_error("cannot start sqlite3 (Debian package sqlite3)");
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Timing timing;
    timing.wall = std::chrono::duration<double>(Clock::now() - start).count();
    timing.cpu = CpuSeconds(usage);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("sqlite3 shell failed");
    return timing;
}

}  // namespace

int main(int argc, char** argv) {
    std::string db, start = "1-Jan-17", end = "31-Dec-18", extension = VELORA_SQLITE_EXTENSION;
    int runs = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view arg = argv[i];
        if (arg == "--db")
            db = argv[i + 1];
        else if (arg == "--start")
            start = argv[i + 1];
        else if (arg == "--end")
            end = argv[i + 1];
        else if (arg == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (arg == "--extension")
            extension = argv[i + 1];
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (db.empty()) {
        std::fprintf(stderr, "usage: bench_query --db FILE [--start D-Mon-YY] [--end D-Mon-YY] [--runs N]\n");
        return 2;
    }
    try {
        const std::string sql =
            velora::ReplaceMarkers(velora::sql_penjualan_detail().Text(),
                                   {{velora::kPeriodStartMarker, start}, {velora::kPeriodEndMarker, end}});

        // Warm the page cache so neither side pays for the first read.
        {
            std::ifstream in(db, std::ios::binary);
            char buffer[1 << 16];
            while (in.read(buffer, sizeof buffer)) {
            }
        }

        // The shell reads the statement our layer sent; write it once after
        // a first run of ours, then alternate the two sides so that both see
        // the same load on a shared machine.
        const std::string script =
            (std::filesystem::temp_directory_path() / ("bench_query_" + std::to_string(getpid()) + ".sql"))
                .string();
        OurRun best;
        Timing shell;
        for (int r = 0; r < runs; ++r) {
            OurRun run = RunOurs(db, sql);
            if (r == 0) {
                std::ofstream out(script);
                out << ".load " << extension << " sqlite3_velora_oracle_init\n"
                    << ".dbconfig dqs_dml off\n"
                    << "PRAGMA case_sensitive_like = ON;\n"
                    << run.translated << ";\n";
            }
            best.time.wall = std::min(best.time.wall, run.time.wall);
            if (run.time.cpu < best.time.cpu) {
                run.time.wall = best.time.wall;
                best = std::move(run);
            }
            const Timing t = RunShell(db, script);
            shell.cpu = std::min(shell.cpu, t.cpu);
            shell.wall = std::min(shell.wall, t.wall);
        }
        std::filesystem::remove(script);

        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const double peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
        std::printf("rows_per_s=%.0f peak_rss_mb=%.1f ratio_vs_sqlite3_shell=%.3f\n",
                    static_cast<double>(best.rows) / best.time.cpu, peak_mb, best.time.cpu / shell.cpu);
        std::fprintf(stderr,
                     "rows=%lld cpu: ours=%.3fs sqlite3_shell=%.3fs; wall: ours=%.3fs sqlite3_shell=%.3fs "
                     "(ratio %.3f)\n",
                     static_cast<long long>(best.rows), best.time.cpu, shell.cpu, best.time.wall, shell.wall,
                     best.time.wall / shell.wall);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_query: %s\n", e.what());
        return 1;
    }
    return 0;
}
