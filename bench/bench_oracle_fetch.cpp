// bench_oracle_fetch [--db FILE] [--lines N] [--runs R] [--batch B]
//
// Fetches every row of the sales query over a demo KORDAN database (default
// 1,000,000 invoice lines; made with the demo generator when FILE does not
// exist) from the Oracle-protocol test server, once with our driver and once
// with node-oracledb in thin mode, alternating R times (default 3) and
// keeping each side's best. The server keeps the result of the first
// execution, so the clients, not the embedded engine, are measured. Each side
// runs in a fresh child process: rows per second over execute + fetch (the
// connect is not timed) and the child's peak resident memory.
//
// Prints one line:
//   rows_per_s=... node_rows_per_s=... ratio_vs_node_oracledb=... peak_rss_mb=... node_peak_rss_mb=...
// Target: at least 2x node-oracledb's rows per second, peak memory below it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "db/oracle/oracle_connection.h"
#include "demo/demo_generator.h"
#include "sales_fetch_sql.h"

extern char** environ;

namespace {

constexpr const char* kUser = "BENCH";
constexpr const char* kService = "KORDAN";

struct ChildResult {
    long long rows = 0;
    double seconds = 0;
    double peak_mb = 0;
};

// Runs argv with extra environment entries; returns its "rows=N seconds=S"
// line and its peak resident memory.
ChildResult RunChild(const std::vector<std::string>& args, const std::vector<std::string>& env_extra) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
    env_strings.insert(env_strings.end(), env_extra.begin(), env_extra.end());
    std::vector<char*> envp;
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        throw std::runtime_error("cannot start " + args[0]);
    }
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " failed: " + text);
    ChildResult result;
    if (std::sscanf(text.c_str(), "rows=%lld seconds=%lf", &result.rows, &result.seconds) != 2)
        throw std::runtime_error(args[0] + " printed: " + text);
    result.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return result;
}

// The test server as a child: its stdin is a pipe we hold, so it ends when
// we do; it tells the port it listens on as "PORT n".
class TestServer {
public:
    TestServer(const std::string& db, const std::string& password) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string user = std::string(kUser) + ":env:BENCH_ORACLE_PASSWORD:12c";
        std::vector<std::string> args = {VELORA_ORACLE_TEST_SERVER,
                                         "--db",
                                         db,
                                         "--user",
                                         user,
                                         "--service",
                                         kService,
                                         "--port",
                                         "0",
                                         "--idle-exit",
                                         "3600",
                                         "--cache-results"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        setenv("BENCH_ORACLE_PASSWORD", password.c_str(), 1);
        const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        unsetenv("BENCH_ORACLE_PASSWORD");
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        stdin_ = in[1];
        if (spawned != 0) throw std::runtime_error("cannot start the test server");
        FILE* lines = fdopen(out[0], "r");
        char line[128] = {};
        if (!lines || !std::fgets(line, sizeof line, lines) || std::sscanf(line, "PORT %d", &port_) != 1)
            throw std::runtime_error("the test server did not report its port");
        std::fclose(lines);
    }
    ~TestServer() {
        close(stdin_);  // the server's stdin reaches EOF: it exits by itself
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    int port() const { return port_; }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int port_ = 0;
};

std::string RandomPassword() {
    std::ifstream random("/dev/urandom", std::ios::binary);
    std::string password = "B";
    const char* digits = "abcdefghijkmnpqrstuvwxyz23456789";
    for (int i = 0; i < 15; ++i) password += digits[static_cast<unsigned char>(random.get()) % 32];
    return password;
}

// The child side of our driver: fetch everything, keep nothing.
int RunOurChild(int port, std::uint32_t batch) {
    const char* password = std::getenv("ORACLE_PASSWORD");
    std::ifstream in(std::getenv("ORACLE_SQL_FILE"), std::ios::binary);
    const std::string sql((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    vdb::oracle::ConnectOptions options;
    options.host = "127.0.0.1";
    options.port = static_cast<std::uint16_t>(port);
    options.service = kService;
    options.user = kUser;
    options.password = password ? password : "";
    options.prefetch_rows = batch;
    // As the exporter does: the first, untimed execution over a busy host may
    // think for minutes.
    options.io_timeout = std::chrono::minutes(10);
    auto connection = vdb::oracle::OracleConnection::Connect(options);
    const auto started = std::chrono::steady_clock::now();
    connection->Execute(sql);
    std::vector<vdb::oracle::OracleValue> row;
    long long rows = 0;
    while (connection->FetchRow(row)) ++rows;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    connection->CloseCursor();
    connection->Close();
    std::printf("rows=%lld seconds=%.6f\n", rows, seconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string db;
    long long lines = 1'000'000;
    int runs = 3;
    std::uint32_t batch = 1000;
    int child_port = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view arg = argv[i];
        if (arg == "--db")
            db = argv[i + 1];
        else if (arg == "--lines")
            lines = std::atoll(argv[i + 1]);
        else if (arg == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (arg == "--batch")
            batch = static_cast<std::uint32_t>(std::max(1, std::atoi(argv[i + 1])));
        else if (arg == "--child-port")
            child_port = std::atoi(argv[i + 1]);
        else {
            std::fprintf(stderr,
                         "usage: bench_oracle_fetch [--db FILE] [--lines N] [--runs R] [--batch B]\n");
            return 2;
        }
    }
    try {
        if (child_port != 0) return RunOurChild(child_port, batch);

        if (db.empty())
            db = (std::filesystem::temp_directory_path() /
                  ("velora_bench_oracle_" + std::to_string(lines) + ".db"))
                     .string();
        if (!std::filesystem::exists(db)) {
            demo::DemoOptions options;
            options.out = db;
            options.lines = lines;
            options.products = 20'000;
            demo::WriteDemoDatabase(options);
        }
        const std::string sql_file = (std::filesystem::temp_directory_path() /
                                      ("bench_oracle_fetch_" + std::to_string(getpid()) + ".sql"))
                                         .string();
        {
            std::ofstream out(sql_file, std::ios::binary);
            out << bench::SalesFetchSql();
        }
        const std::string password = RandomPassword();
        TestServer server(db, password);
        const std::vector<std::string> env = {"ORACLE_PORT=" + std::to_string(server.port()),
                                              "ORACLE_USER=" + std::string(kUser),
                                              "ORACLE_PASSWORD=" + password,
                                              "ORACLE_SERVICE=" + std::string(kService),
                                              "ORACLE_SQL_FILE=" + sql_file,
                                              "ORACLE_BATCH=" + std::to_string(batch),
                                              "NODE_PATH=" VELORA_ORACLE_NODE_MODULES};
        const std::vector<std::string> ours = {"/proc/self/exe", "--child-port",
                                               std::to_string(server.port()), "--batch",
                                               std::to_string(batch)};
        const std::vector<std::string> node = {"node", VELORA_ORACLE_FETCH_NODE_SCRIPT};

        // The first execution fills the server's result cache; not measured.
        RunChild(ours, env);
        ChildResult best_ours, best_node;
        for (int r = 0; r < runs; ++r) {
            const ChildResult o = RunChild(ours, env);
            const ChildResult n = RunChild(node, env);
            if (o.rows != n.rows) throw std::runtime_error("the two clients fetched different row counts");
            std::fprintf(stderr, "run %d: ours %lld rows %.3f s %.1f MB; node %lld rows %.3f s %.1f MB\n",
                         r + 1, o.rows, o.seconds, o.peak_mb, n.rows, n.seconds, n.peak_mb);
            if (r == 0 || o.seconds < best_ours.seconds) best_ours = o;
            if (r == 0 || n.seconds < best_node.seconds) best_node = n;
        }
        std::filesystem::remove(sql_file);
        const double ours_rate = static_cast<double>(best_ours.rows) / best_ours.seconds;
        const double node_rate = static_cast<double>(best_node.rows) / best_node.seconds;
        std::printf(
            "rows_per_s=%.0f node_rows_per_s=%.0f ratio_vs_node_oracledb=%.2f peak_rss_mb=%.1f "
            "node_peak_rss_mb=%.1f\n",
            ours_rate, node_rate, ours_rate / node_rate, best_ours.peak_mb, best_node.peak_mb);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_oracle_fetch: %s\n", error.what());
        return 1;
    }
}
