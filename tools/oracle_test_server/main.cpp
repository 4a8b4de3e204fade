// oracle-test-server: a loopback server speaking the Oracle network protocol
// (the subset a SELECT-and-export client uses) over the embedded KORDAN
// database. Test equipment: it lets Oracle's own thin client and our driver
// run against the same data without an Oracle installation.
//
// It prints "PORT <n>" once listening and exits by itself when its standard
// input reaches end of file (the test that started it went away) or after
// --idle-exit seconds without a connection.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <thread>

#include "db/driver.h"
#include "logon_crypto.h"
#include "server_config.h"
#include "session.h"
#include "tls_relay.h"

namespace {

constexpr const char* kUsage =
    "usage: oracle-test-server --db FILE --user NAME:PASSWORD:12c|11g [--user ...]\n"
    "                          [--service NAME] [--charset AL32UTF8|WE8MSWIN1252] [--port N]\n"
    "                          [--idle-exit SECONDS] [--drop-after-rows N] [--field-version N]\n"
    "                          [--tls CERT.pem:KEY.pem]\n"
    "                          [--break-on-error] [--server-extras] [--cache-results]\n"
    "                          [--resend-connect] [--redirect-connect]\n"
    "  --db FILE             embedded KORDAN database (SQLite form) the queries run on\n"
    "  --user N:P:KIND       a user and password with a 12c or 11g verifier (repeatable);\n"
    "                        N:env:VAR:KIND takes the password from environment variable VAR\n"
    "  --service NAME        service name and SID clients must ask for (default KORDAN)\n"
    "  --charset CS          database character set (default AL32UTF8)\n"
    "  --port N              loopback port, 0 = any free port (default 0)\n"
    "  --idle-exit SECONDS   exit after this long without a connection (default 60)\n"
    "  --drop-after-rows N   close a connection abruptly after sending it N rows\n"
    "  --field-version N     TTC field version offered, 8..24 (default 13)\n"
    "  --break-on-error      send SQL errors after a break/reset marker exchange\n"
    "  --server-extras       add server piggybacks and return parameters as real servers do\n"
    "  --resend-connect      answer each connection's first CONNECT with RESEND\n"
    "  --redirect-connect    redirect each new connection back to this listener once\n"
    "  --tls CERT.pem:KEY.pem  a TLS (tcps) listener with this certificate and key\n"
    "  --cache-results       keep each result, encoded, for later runs of the same SQL text\n"
    "Prints \"PORT <n>\" when listening; exits when standard input reaches end of file.\n";

// Connections past this many open at once are accepted and closed at once.
constexpr int kMaxConnections = 64;

// Returns 2 for command-line errors; runtime failures below return 1.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "oracle-test-server: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// Accepts only a whole decimal inside [min, max]; trailing text such as "80x" fails because
// parsing stops before the end.
bool ParseInt(std::string_view text, long long min, long long max, long long* out) {
    long long value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size() || value < min || value > max)
        return false;
    *out = value;
    return true;
}

// The first colon ends the name and the last starts the kind, so a password may hold colons:
// "scott:a:b:12c" gives name scott and password "a:b". "env:PW" in the password place reads
// variable PW instead.
bool ParseUser(std::string_view text, ots::ServerUser* user) {
    const std::size_t first = text.find(':');
    const std::size_t last = text.rfind(':');
    // Rejects a single colon (no kind) and an empty name.
    if (first == std::string_view::npos || first == last || first == 0) return false;
    const std::string_view kind = text.substr(last + 1);
    std::string_view password = text.substr(first + 1, last - first - 1);
    if (password.rfind("env:", 0) == 0) {
        // The password from the environment, so that it need not sit in argv.
        const std::string variable(password.substr(4));
        // An empty variable name or an unset variable rejects the user.
        const char* value = variable.empty() ? nullptr : std::getenv(variable.c_str());
        if (value == nullptr) return false;
        password = value;
    }
    if (password.empty()) return false;
    user->name = std::string(text.substr(0, first));
    if (kind == "12c") {
        // A fresh random salt each run (16 bytes for 12c, 10 for 11g), so the same password gives
        // different verifiers from run to run.
        user->verifier = ots::MakeVerifier(ots::VerifierKind::k12c, password, ots::RandomBytes(16));
    } else if (kind == "11g") {
        user->verifier = ots::MakeVerifier(ots::VerifierKind::k11g, password, ots::RandomBytes(10));
    } else {
        return false;
    }
    return true;
}

// Steady-clock milliseconds; only differences between two readings are meaningful.
std::int64_t NowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Parses options into the config, checks that the database opens, listens on loopback, prints the
// port, then polls the listener and standard input, serving each connection on its own detached
// thread until input ends or the server stays idle.
int main(int argc, char** argv) {
    ots::ServerConfig config;
    long long port = 0, idle_exit = 60;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // These five switches take no value; the chained conditional maps the option name to the
        // config member it sets.
        bool* flag = arg == "--break-on-error"     ? &config.break_on_error
                     : arg == "--server-extras"    ? &config.server_extras
                     : arg == "--cache-results"    ? &config.cache_results
                     : arg == "--resend-connect"   ? &config.resend_connect
                     : arg == "--redirect-connect" ? &config.redirect_connect
                                                   : nullptr;
        if (flag != nullptr) {
            *flag = true;
            continue;
        }
        if (arg != "--db" && arg != "--user" && arg != "--service" && arg != "--charset" && arg != "--port" &&
            arg != "--idle-exit" && arg != "--drop-after-rows" && arg != "--field-version" && arg != "--tls")
            return UsageError("unknown option " + std::string(arg));
        // Every remaining option needs a value; the pre-increment below consumes it so the loop
        // skips it.
        if (i + 1 >= argc) return UsageError(std::string(arg) + " needs a value");
        const std::string_view value = argv[++i];
        long long number = 0;
        if (arg == "--db") {
            config.database = value;
        } else if (arg == "--user") {
            ots::ServerUser user;
            if (!ParseUser(value, &user))
                return UsageError(
                    "bad --user (NAME:PASSWORD:12c, NAME:PASSWORD:11g or NAME:env:VARIABLE:12c with "
                    "the variable set)");
            config.users.push_back(std::move(user));
        } else if (arg == "--service") {
            if (value.empty() || value.find_first_of("()= ") != std::string_view::npos)
                return UsageError("bad --service " + std::string(value));
            config.service = value;
        } else if (arg == "--charset") {
            if (value == "AL32UTF8")
                config.charset = ots::Charset::kAl32Utf8;
            else if (value == "WE8MSWIN1252")
                config.charset = ots::Charset::kWe8MsWin1252;
            else
                return UsageError("bad --charset " + std::string(value));
        } else if (arg == "--port") {
            // 0 lets the kernel choose; the port actually bound is read back after listen.
            if (!ParseInt(value, 0, 65535, &port)) return UsageError("bad --port " + std::string(value));
        } else if (arg == "--idle-exit") {
            if (!ParseInt(value, 1, 86400, &idle_exit))
                return UsageError("bad --idle-exit " + std::string(value));
        } else if (arg == "--tls") {
            const std::size_t colon = value.find(':');
            if (colon == std::string_view::npos || colon == 0 || colon + 1 == value.size())
                return UsageError("bad --tls (CERTIFICATE.pem:KEY.pem)");
            config.tls_certificate = value.substr(0, colon);
            config.tls_key = value.substr(colon + 1);
        } else if (arg == "--drop-after-rows") {
            // 0 is accepted here, up to 10^12 rows.
            if (!ParseInt(value, 0, 1'000'000'000'000, &number))
                return UsageError("bad --drop-after-rows " + std::string(value));
            config.drop_after_rows = number;
        } else {
            // The last branch is --field-version, since every other name was handled above.
            if (!ParseInt(value, 8, 24, &number))
                return UsageError("bad --field-version " + std::string(value));
            config.field_version = static_cast<int>(number);
        }
    }
    if (config.database.empty()) return UsageError("--db is required");
    if (config.users.empty()) return UsageError("at least one --user is required");
    // The I/O timeout follows --idle-exit but is never under 30 seconds: --idle-exit 5 gives 30,
    // 120 gives 120; the cast cannot overflow because idle_exit is at most 86400.
    config.io_timeout_seconds = static_cast<int>(std::max<long long>(idle_exit, 30));

    // Opening the database once here turns a bad file into an error now
    // rather than a failed logon later.
    try {
        vdb::ConnectParams params;
        params.server = "sqlite:" + config.database;
        params.clock = vdb::LocalNow;
        // The returned connection is discarded; only whether opening throws matters here.
        vdb::ConnectDriver(params);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "oracle-test-server: cannot open the database: %s\n", e.what());
        return 1;
    }

    // Without this, writing to a client that has closed its socket would raise SIGPIPE and end the
    // whole server instead of failing that one write.
    std::signal(SIGPIPE, SIG_IGN);
    // SOCK_CLOEXEC keeps the descriptor out of any program this process might execute.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        std::perror("oracle-test-server: socket");
        return 1;
    }
    // SO_REUSEADDR lets a new run bind a fixed port while old connections to it are still in
    // TIME_WAIT.
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Loopback only, so the server is unreachable from other hosts.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t length = sizeof address;
    // getsockname fills address with the port really bound, which matters when --port is 0.
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 16) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::fprintf(stderr, "oracle-test-server: cannot listen on 127.0.0.1:%lld: %s\n", port,
                     std::strerror(errno));
        return 1;
    }
    // Stored in the config that every session receives, so they see the real port rather than 0.
    config.port = ntohs(address.sin_port);
    std::printf("PORT %u\n", static_cast<unsigned>(config.port));
    // Flushed at once because stdout on a pipe is fully buffered and a reader would otherwise not
    // see the line until exit.
    std::fflush(stdout);

    // Static, so the detached threads can use them without capturing anything that lives on main's
    // stack.
    static std::atomic<int> active{0};
    static std::atomic<std::int64_t> last_activity{NowMillis()};
    bool watch_stdin = true;
    for (;;) {
        pollfd fds[2] = {{listener, POLLIN, 0},
                         {STDIN_FILENO, static_cast<short>(watch_stdin ? POLLIN : 0), 0}};
        // A 250 ms timeout makes the idle check below run several times a second even with no
        // events; once standard input is dropped only the listener is polled.
        const int ready = ::poll(fds, watch_stdin ? 2 : 1, 250);
        // An interrupted poll just goes round again; any other poll error leaves the loop and the
        // process exits with status 0.
        if (ready < 0 && errno != EINTR) break;
        if (watch_stdin && (fds[1].revents & POLLNVAL)) watch_stdin = false;  // no standard input at all
        // Whatever arrives on standard input is read and thrown away; only end of file or a read
        // error stops the server.
        if (watch_stdin && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            char buffer[256];
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0) break;  // the test went away
        }
        if (fds[0].revents & POLLIN) {
            // A failed accept is ignored and the loop carries on.
            const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                // Only this thread increments active, so the check and the increment cannot race
                // each other past the limit.
                if (active.load() >= kMaxConnections) {
                    ::close(client);
                } else {
                    ++active;
                    last_activity = NowMillis();
                    // config is captured by reference; it stays valid because main never returns
                    // and nothing changes it after the port is stored. A configured certificate
                    // switches every connection to TLS.
                    std::thread([client, &config] {
                        if (config.tls_certificate.empty())
                            ots::ServeConnection(client, config);
                        else
                            ots::ServeTlsConnection(client, config);
                        // Stamping the end too starts the idle countdown when the last connection
                        // closes: with --idle-exit 60, a 100-second connection keeps the server up
                        // until 60 seconds after it ends.
                        last_activity = NowMillis();
                        --active;
                    }).detach();
                }
            }
        }
        // The idle timer only counts while no connection is open.
        if (active.load() == 0 && NowMillis() - last_activity.load() >= idle_exit * 1000) break;
    }
    // _Exit does not flush stdio buffers, run destructors or wait for the detached threads, so
    // output is flushed by hand first.
    std::fflush(stdout);
    std::fflush(stderr);
    // Connections still open end with the process.
    std::_Exit(0);
}
