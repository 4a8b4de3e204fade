// bench_oracle_fetch_client --port P [--host H] [--user U] [--service S]
//                           [--batch B] [--runs R]
//
// The fetch side of bench_oracle_fetch on its own, for a build that cannot
// start the test server (the Windows one, run under Wine): connects with our
// driver to an Oracle-protocol server already listening (the Linux
// oracle-test-server, started by bench/wine/run-wine-bench), then runs the
// sales query of bench_oracle_fetch R times (default 1), fetching every row
// and keeping none.
// The password comes from the environment (ORACLE_PASSWORD), never from the
// command line, where other users could read it.
//
// Prints one line per run:
//   rows=... seconds=... rows_per_s=... peak_rss_mb=...
// Timed: execute + fetch (not the connect), as in bench_oracle_fetch.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "db/oracle/oracle_connection.h"
#include "platform/resource_usage.h"
#include "sales_fetch_sql.h"

namespace {

struct Arguments {
    vdb::oracle::ConnectOptions options;
    int runs = 1;
};

bool ParseArguments(int argc, char** argv, Arguments& arguments) {
    auto& options = arguments.options;
    options.host = "127.0.0.1";
    options.port = 0;
    options.user = "BENCH";
    options.service = "KORDAN";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--port")
            options.port = static_cast<std::uint16_t>(std::atoi(value));
        else if (name == "--host")
            options.host = value;
        else if (name == "--user")
            options.user = value;
        else if (name == "--service")
            options.service = value;
        else if (name == "--batch")
            options.prefetch_rows = static_cast<std::uint32_t>(std::max(1, std::atoi(value)));
        else if (name == "--runs")
            arguments.runs = std::max(1, std::atoi(value));
        else
            return false;
    }
    return argc % 2 == 1 && options.port != 0;
}

void FetchOnce(vdb::oracle::OracleConnection& connection, const std::string& sql) {
    const auto started = std::chrono::steady_clock::now();
    connection.Execute(sql);
    std::vector<vdb::oracle::OracleValue> row;
    long long rows = 0;
    while (connection.FetchRow(row)) ++rows;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    connection.CloseCursor();
    std::printf("rows=%lld seconds=%.6f rows_per_s=%.0f peak_rss_mb=%.1f\n", rows, seconds,
                static_cast<double>(rows) / seconds,
                static_cast<double>(velora::platform::PeakResidentBytes()) / (1024.0 * 1024.0));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    if (!ParseArguments(argc, argv, arguments)) {
        std::fprintf(stderr,
                     "usage: bench_oracle_fetch_client --port P [--host H] [--user U] "
                     "[--service S] [--batch B] [--runs R]\n(password in ORACLE_PASSWORD)\n");
        return 2;
    }
    try {
        const char* password = std::getenv("ORACLE_PASSWORD");
        arguments.options.password = password ? password : "";
        // As the exporter does: a first execution over a busy host may think
        // for minutes.
        arguments.options.io_timeout = std::chrono::minutes(10);
        const std::string sql = bench::SalesFetchSql();
        auto connection = vdb::oracle::OracleConnection::Connect(arguments.options);
        for (int run = 0; run < arguments.runs; ++run) FetchOnce(*connection, sql);
        connection->Close();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_oracle_fetch_client: %s\n", error.what());
        return 1;
    }
}
