// bench_export_run [--db FILE] [--lines N] [--products M] [--runs R] [--dir FOLDER]
//
// A full export run as the window and velora-export do it, over a demo
// KORDAN database (made with the demo generator when FILE does not exist;
// default 200,000 invoice lines and 20,000 products): connect, preview the
// whole two years of the demo (the query), write the sales file, then the
// product master of the products sold (its query and the workbook). For
// each phase it prints wall-clock and CPU seconds and the peak resident
// memory during that phase (the kernel's high-water mark, reset at the start
// of each phase), and the bytes of the fetched rows as the data-access layer
// holds them. Each run is a fresh process (so that memory freed by an
// earlier run cannot hide a later run's peak); the report is of the run with
// the lowest total time of R runs.
//
// Targets: the whole run under 1.5x the query phase; peak memory above the
// process's starting point under 2x the fetched rows.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/export_run.h"
#include "demo/demo_generator.h"

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Resident set and its high-water mark in bytes, from /proc/self/status.
long long StatusBytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::atoll(line.c_str() + std::string(key).size()) * 1024;
    }
    return 0;
}
long long ResidentBytes() { return StatusBytes("VmRSS:"); }
long long PeakBytes() { return StatusBytes("VmHWM:"); }

// Starts a new high-water mark at the current resident size.
void ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

struct Phase {
    const char* name;
    double wall = 0;
    double cpu = 0;
    long long peak = 0;  // high-water mark during the phase, bytes
};

class PhaseClock {
public:
    explicit PhaseClock(std::vector<Phase>& phases) : phases_(phases) {}
    void Start() {
        ResetPeak();
        wall_ = Clock::now();
        cpu_ = CpuSeconds();
    }
    void Stop(const char* name) {
        Phase phase{name};
        phase.wall = std::chrono::duration<double>(Clock::now() - wall_).count();
        phase.cpu = CpuSeconds() - cpu_;
        phase.peak = PeakBytes();
        phases_.push_back(phase);
        Start();
    }

private:
    std::vector<Phase>& phases_;
    Clock::time_point wall_;
    double cpu_ = 0;
};

struct RunResult {
    std::vector<Phase> phases;
    long long baseline = 0;     // resident bytes before connecting
    long long sales_rows = 0;   // bytes of the preview's rows
    long long master_rows = 0;  // bytes of the product master's rows
    std::int64_t records = 0;
    std::int64_t products = 0;
    double total_wall() const {
        double total = 0;
        for (const Phase& p : phases) total += p.wall;
        return total;
    }
};

RunResult RunOnce(const std::string& database, const std::string& folder, bool keep_preview) {
    RunResult result;
    PhaseClock clock(result.phases);
    velora::TExportRunEvents events;
    bool master_started = false;
    velora::TExportRun* run_pointer = nullptr;
    events.file_written = [&](const std::string&) {
        if (!master_started) clock.Stop("sales file");
    };
    events.progress = [&](std::int64_t position, std::int64_t max) {
        // The master query is open when the workbook steps start.
        if (!master_started && max == 10 && position == 0) {
            master_started = true;
            clock.Stop("master query");
            result.master_rows = static_cast<long long>(run_pointer->MasterQuery().Rows()->MemoryUsage());
            result.products = run_pointer->MasterQuery().RecordCount();
        }
    };
    result.baseline = ResidentBytes();
    velora::TExportRun run(events);
    run_pointer = &run;
    velora::TExportFilter filter;
    filter.start_date = vdb::EncodeDateTime({2017, 1, 1});
    filter.end_date = vdb::EncodeDateTime({2018, 12, 31});
    velora::TExportRequest request;
    request.filter = filter;
    request.folder = folder;
    request.keep_preview_open = keep_preview;

    clock.Start();
    run.Connect("sqlite:" + database, "", "");
    result.records = run.Preview(filter);
    clock.Stop("query");
    result.sales_rows = static_cast<long long>(run.PreviewQuery().Rows()->MemoryUsage());
    run.Export(request);
    clock.Stop("master workbook");
    return result;
}

double Mb(long long bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// Runs one export in this process and prints its report; the first line is
// "total=<seconds>".
void ReportOneRun(const std::string& database, const std::string& folder, long long lines, long long products,
                  bool keep_preview) {
    std::filesystem::remove_all(folder);
    const RunResult best = RunOnce(database, folder, keep_preview);
    std::printf("total=%.6f\n", best.total_wall());
    std::printf(
        "%s: %s (%lld invoice lines, %lld products)\n",
        keep_preview ? "window (preview kept open)" : "headless (preview closed after the sales file)",
        database.c_str(), lines, products);
    std::printf("records: %lld sales lines, %lld products in the master\n",
                static_cast<long long>(best.records), static_cast<long long>(best.products));
    std::printf("fetched rows: sales %.1f MB, master %.1f MB; resident before the run %.1f MB\n",
                Mb(best.sales_rows), Mb(best.master_rows), Mb(best.baseline));
    std::printf("%-16s %8s %8s %12s %16s\n", "phase", "wall s", "cpu s", "peak MB", "peak-start MB");
    long long peak = 0;
    for (const Phase& p : best.phases) {
        std::printf("%-16s %8.2f %8.2f %12.1f %16.1f\n", p.name, p.wall, p.cpu, Mb(p.peak),
                    Mb(p.peak - best.baseline));
        peak = std::max(peak, p.peak);
    }
    const double query = best.phases.front().wall;
    double cpu_total = 0;
    for (const Phase& p : best.phases) cpu_total += p.cpu;
    const long long fetched = best.sales_rows + best.master_rows;
    std::printf("whole run %.2f s = %.2fx the query phase (target < 1.5x); in CPU time %.2fx\n",
                best.total_wall(), best.total_wall() / query, cpu_total / best.phases.front().cpu);
    std::printf("peak above start %.1f MB = %.2fx the fetched rows (target < 2x)\n", Mb(peak - best.baseline),
                static_cast<double>(peak - best.baseline) / static_cast<double>(fetched));
}

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

int main(int argc, char** argv) {
    std::string database, folder;
    long long lines = 200'000, products = 20'000;
    int runs = 3;
    bool child = false;
    std::string mode = "window";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--child") {
            child = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s needs a value\n", arg.c_str());
            return 2;
        }
        const std::string value = argv[++i];
        if (arg == "--db")
            database = value;
        else if (arg == "--lines")
            lines = std::atoll(value.c_str());
        else if (arg == "--products")
            products = std::atoll(value.c_str());
        else if (arg == "--runs")
            runs = std::atoi(value.c_str());
        else if (arg == "--dir")
            folder = value;
        else if (arg == "--mode")
            mode = value;
        else {
            std::fprintf(stderr, "unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    namespace fs = std::filesystem;
    const fs::path work = fs::temp_directory_path() / "velora-bench-export-run";
    fs::create_directories(work);
    if (database.empty())
        database =
            (work / ("kordan-" + std::to_string(lines) + "-" + std::to_string(products) + ".db")).string();
    if (folder.empty()) folder = (work / "out").string();
    if (child) {
        ReportOneRun(database, folder, lines, products, mode == "window");
        return 0;
    }
    if (!fs::exists(database)) {
        std::fprintf(stderr, "making %s ...\n", database.c_str());
        demo::DemoOptions options;
        options.out = database;
        options.lines = lines;
        options.products = products;
        demo::WriteDemoDatabase(options);
    }

    for (const std::string run_mode : {"window", "headless"}) {
        const std::string command = Quoted(fs::read_symlink("/proc/self/exe").string()) + " --child --mode " +
                                    run_mode + " --db " + Quoted(database) + " --dir " + Quoted(folder) +
                                    " --lines " + std::to_string(lines) + " --products " +
                                    std::to_string(products);
        std::string best_report;
        double best_total = 0;
        for (int r = 0; r < runs; ++r) {
            std::FILE* pipe = popen(command.c_str(), "r");
            if (pipe == nullptr) return 1;
            std::string report;
            char buffer[4096];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) report.append(buffer, n);
            if (pclose(pipe) != 0 || report.rfind("total=", 0) != 0) {
                std::fprintf(stderr, "run %d failed:\n%s", r + 1, report.c_str());
                return 1;
            }
            const double total = std::atof(report.c_str() + 6);
            std::fprintf(stderr, "%s run %d: %.2f s\n", run_mode.c_str(), r + 1, total);
            if (r == 0 || total < best_total) {
                best_total = total;
                best_report = report.substr(report.find('\n') + 1);
            }
        }
        std::fputs(best_report.c_str(), stdout);
        std::fputs("\n", stdout);
    }
    return 0;
}
