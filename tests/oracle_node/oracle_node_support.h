/*
 * Starts and stops child processes for the Oracle-protocol tests and reads what they print.
 * RunChild feeds a string to a child's stdin, gathers its stdout until end of file or a deadline,
 * and reports the exit code. MakeDemoDatabase and RunNodeQuery both use it; RunNodeQuery builds
 * its JSON request with JsonQuote and turns the node script's output into a Json tree with
 * JsonParser. TestServer keeps one server child for its lifetime: the constructor reads the first
 * stdout line to learn the port, and Stop, also run by the destructor, closes the stdin pipe and
 * waits, killing the child only after about five seconds.
 */
#pragma once

// Helpers for the tests that run the Oracle-protocol test server: starting
// it on a free loopback port, running Oracle's own thin client (node) against
// it, and reading the client's JSON answers.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace oracle_node {

namespace fs = std::filesystem;

// These paths come from macros fixed when the tests are built: the directory with query.js and
// node_modules, the server program, and the demo database generator.
inline std::string NodeDir() { return ORACLE_NODE_DIR; }
inline std::string ServerProgram() { return ORACLE_TEST_SERVER; }
inline std::string DemoProgram() { return KORDAN_DEMO_DB; }

// Why node-oracledb cannot run here, or empty when it can.
inline std::string NodeMissing() {
    // An empty value, a value containing NOTFOUND (what a failed build-time lookup leaves behind)
    // and a path that does not exist all count as missing; the module counts as present when its
    // package.json exists.
    const std::string node = NODE_EXECUTABLE;
    if (node.empty() || node.find("NOTFOUND") != std::string::npos || !fs::exists(node))
        return "node is not installed (scripts/setup-deps installs it)";
    if (!fs::exists(fs::path(NodeDir()) / "node_modules" / "oracledb" / "package.json"))
        return "node_modules/oracledb is missing in " + NodeDir() + " (scripts/setup-deps installs it)";
    return "";
}

// ---- a small JSON reader, enough for the node script's answers ----------

struct Json {
    // type says which of the following fields holds the value: booleans, numbers and strings use
    // one field each, arrays fill items, and objects fill members, which are kept sorted by key,
    // with a repeated key keeping its last value.
    enum class Type { kNull, kBool, kNumber, kString, kArray, kObject } type = Type::kNull;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> members;

    bool IsNull() const { return type == Type::kNull; }
    // Indexing anything but an array, or past its end, throws, so a missing path such as
    // out["results"][0] fails the test with an exception rather than returning a value.
    const Json& operator[](std::size_t i) const {
        if (type != Type::kArray || i >= items.size())
            throw std::runtime_error("JSON: no item " + std::to_string(i));
        return items[i];
    }
    const Json& operator[](const std::string& key) const {
        // A key that an object lacks yields this shared null, so out["error"].text is just empty
        // when there is no error; asking a non-object for a key throws instead.
        static const Json null;
        if (type != Type::kObject) throw std::runtime_error("JSON: not an object looking for " + key);
        const auto it = members.find(key);
        return it == members.end() ? null : it->second;
    }
    bool Has(const std::string& key) const { return type == Type::kObject && members.count(key) != 0; }
    // Gives the item count for arrays and the member count otherwise, which is 0 for scalars.
    std::size_t size() const { return type == Type::kArray ? items.size() : members.size(); }
};

// A recursive-descent reader over a borrowed string: s_ is a reference, so the text must outlive
// the parser, and i_ is the one cursor that every helper advances.
class JsonParser {
public:
    explicit JsonParser(const std::string& text) : s_(text) {}
    Json Parse() {
        Json v = Value();
        Space();
        // The whole text must be one value plus whitespace, so the node script's stdout must hold
        // nothing else.
        if (i_ != s_.size()) Fail("trailing characters");
        return v;
    }

private:
    // Errors carry the offset and the first 400 characters of the input, so a failing test shows
    // what node printed.
    [[noreturn]] void Fail(const std::string& what) {
        throw std::runtime_error("JSON: " + what + " at " + std::to_string(i_) + " in: " + s_.substr(0, 400));
    }
    void Space() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
    }
    // Skips whitespace first, so callers need not call Space before checking for punctuation.
    bool Take(char c) {
        Space();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    void Expect(char c) {
        if (!Take(c)) Fail(std::string("expected ") + c);
    }
    // Encodes a code point as one to four UTF-8 bytes; e.g. U+00E9 gives 0xC0|3 = 0xC3, then
    // 0x80|0x29 = 0xA9.
    static void AppendUtf8(unsigned cp, std::string& out) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | cp >> 6);
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | cp >> 12);
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | cp >> 18);
            out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    // Reads exactly four characters as hexadecimal; if fewer than four remain, parsing fails.
    unsigned Hex4() {
        if (i_ + 4 > s_.size()) Fail("short \\u escape");
        const unsigned v = static_cast<unsigned>(std::stoul(s_.substr(i_, 4), nullptr, 16));
        i_ += 4;
        return v;
    }
    std::string String() {
        Expect('"');
        std::string out;
        while (i_ < s_.size() && s_[i_] != '"') {
            char c = s_[i_++];
            // Unescaped bytes, UTF-8 sequences included, are copied through unchanged.
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= s_.size()) Fail("bad escape");
            c = s_[i_++];
            switch (c) {
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u': {
                    unsigned cp = Hex4();
                    if (cp >= 0xD800 && cp < 0xDC00 && i_ + 6 <= s_.size() && s_[i_] == '\\' &&
                        s_[i_ + 1] == 'u') {
                        i_ += 2;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (Hex4() - 0xDC00);
                    }
                    AppendUtf8(cp, out);
                    break;
                }
                // Any other escaped character, such as a quote, backslash or slash, stands for
                // itself.
                default:
                    out += c;
                    break;
            }
        }
        // Running out of text before a closing quote is an error; otherwise the cursor steps past
        // the quote.
        if (i_ >= s_.size()) Fail("unterminated string");
        ++i_;
        return out;
    }
    Json Value() {
        Space();
        if (i_ >= s_.size()) Fail("unexpected end");
        Json v;
        const char c = s_[i_];
        if (c == '"') {
            v.type = Json::Type::kString;
            v.text = String();
        } else if (c == '[') {
            ++i_;
            v.type = Json::Type::kArray;
            // An empty array is accepted whole; otherwise comma-separated values are read until
            // the closing bracket, which Expect requires.
            if (!Take(']')) {
                do v.items.push_back(Value());
                while (Take(','));
                Expect(']');
            }
        } else if (c == '{') {
            ++i_;
            v.type = Json::Type::kObject;
            if (!Take('}')) {
                do {
                    Space();
                    std::string key = String();
                    Expect(':');
                    v.members[key] = Value();
                } while (Take(','));
                Expect('}');
            }
        } else if (s_.compare(i_, 4, "null") == 0) {
            i_ += 4;
        } else if (s_.compare(i_, 4, "true") == 0) {
            i_ += 4;
            v.type = Json::Type::kBool;
            v.boolean = true;
        } else if (s_.compare(i_, 5, "false") == 0) {
            i_ += 5;
            v.type = Json::Type::kBool;
        } else {
            std::size_t used = 0;
            v.type = Json::Type::kNumber;
            v.number = std::stod(s_.substr(i_, 32), &used);
            i_ += used;
        }
        return v;
    }

    const std::string& s_;
    std::size_t i_ = 0;
};

inline std::string JsonQuote(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// ---- child processes -------------------------------------------------------

// Writes `input` to a child's stdin, collects its stdout; gives up (and ends
// the child by its pid) after `timeout`.
inline std::string RunChild(const std::vector<std::string>& argv, const std::string& input,
                            std::chrono::seconds timeout, int* exit_code, bool quiet = false) {
    // Both pipes are close-on-exec, so the executed program keeps only the ends that dup2 places
    // on fds 0 and 1.
    int in_pipe[2], out_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        // With quiet, the child's stderr goes to /dev/null; otherwise it shares the test's stderr.
        if (quiet) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // Only the child gets TZ=UTC, so any program that reads TZ works in UTC whatever the
        // machine's zone is.
        setenv("TZ", "UTC", 1);
        // execv takes argv[0] as a path and does no PATH search; if it fails, the child exits with
        // 127.
        execv(args[0], args.data());
        _exit(127);
    }
    close(in_pipe[0]);
    close(out_pipe[1]);
    // With SIGPIPE ignored, a child that exits before reading all its input makes write fail
    // instead of killing the test process, and the loop stops writing.
    signal(SIGPIPE, SIG_IGN);
    std::size_t written = 0;
    while (written < input.size()) {
        const ssize_t n = write(in_pipe[1], input.data() + written, input.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    // Closing stdin tells the child that its input is complete.
    close(in_pipe[1]);
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[65536];
    // Reads until end of file, which comes once every writer has closed the pipe. If the deadline
    // passes first, the child is killed with SIGKILL and the output gathered so far is returned.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        pollfd p{out_pipe[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        const ssize_t n = read(out_pipe[0], buffer, sizeof buffer);
        if (n <= 0) break;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    close(out_pipe[0]);
    int status = 0;
    // The exit code is the child's status when it exited normally, or -1 when a signal ended it,
    // which includes the timeout kill.
    waitpid(pid, &status, 0);
    *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

// The test server, running while this object lives. Its stdin is a pipe
// held open here: closing it is how the server learns to stop.
class TestServer {
public:
    // Runs the server program with the given options. The constructor blocks until the server
    // prints its first line, waiting at most 10 seconds for each byte.
    explicit TestServer(std::vector<std::string> options) {
        int in_pipe[2], out_pipe[2];
        if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        options.insert(options.begin(), ServerProgram());
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in_pipe[0], 0);
            dup2(out_pipe[1], 1);
            std::vector<char*> args;
            for (const std::string& a : options) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        close(in_pipe[0]);
        close(out_pipe[1]);
        stdin_ = in_pipe[1];
        std::string line;
        char c;
        pollfd p{out_pipe[0], POLLIN, 0};
        while (poll(&p, 1, 10000) > 0 && read(out_pipe[0], &c, 1) == 1 && c != '\n') line += c;
        close(out_pipe[0]);
        // Only a first line of the form PORT <n> sets the port; otherwise port_ stays 0, which the
        // tests catch with ASSERT_GT.
        if (line.rfind("PORT ", 0) == 0) port_ = std::stoi(line.substr(5));
    }
    ~TestServer() { Stop(); }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    // Non-blocking check: when waitpid returns our pid the server has ended, so its status is kept
    // and pid_ is cleared.
    bool Running() {
        if (pid_ <= 0) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
        pid_ = -1;  // reaped: never signal that number again
        exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return false;
    }
    // Closes the server's stdin; returns its exit status once it ended.
    int Stop() {
        // Closing stdin is the stop request; doing it only once lets the destructor call Stop
        // again without harm.
        if (stdin_ >= 0) {
            close(stdin_);
            stdin_ = -1;
        }
        // If the server was already reaped, the status recorded then is returned.
        if (pid_ <= 0) return exit_status_;
        int status = 0;
        // Polls up to 100 times, 50 ms apart, about five seconds in all, before killing; a forced
        // stop returns -2 so callers can tell it from a normal exit.
        for (int i = 0; i < 100; ++i) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(pid_, SIGKILL);  // only the server this object started
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return exit_status_ = -2;
    }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int port_ = 0;
    int exit_status_ = -1;
};

// A fresh demo database of `lines` invoice lines in `dir`.
inline fs::path MakeDemoDatabase(const fs::path& dir, int lines) {
    // The file name holds the line count, e.g. demo2000.db for 2000 lines, and a file that already
    // exists is reused as is.
    const fs::path db = dir / ("demo" + std::to_string(lines) + ".db");
    if (fs::exists(db)) return db;
    int code = 0;
    RunChild({DemoProgram(), "--out", db.string(), "--lines", std::to_string(lines)}, "",
             std::chrono::seconds(300), &code);
    // A generator failure, a timeout included (exit code -1), throws instead of returning a path
    // to a file that may be absent.
    if (code != 0) throw std::runtime_error("kordan-demo-db failed");
    return db;
}

// Runs query.js: one logon, the statements in order.
inline Json RunNodeQuery(const std::string& connect_string, const std::string& user,
                         const std::string& password, const std::vector<std::string>& statements,
                         int prefetch_rows = 2, int fetch_array_size = 100) {
    // Builds the single JSON request the script reads from stdin; e.g. the statements {"a","b"}
    // end the request with "statements":["a","b"]}.
    std::string input = "{\"connectString\":" + JsonQuote(connect_string) + ",\"user\":" + JsonQuote(user) +
                        ",\"password\":" + JsonQuote(password) +
                        ",\"prefetchRows\":" + std::to_string(prefetch_rows) +
                        ",\"fetchArraySize\":" + std::to_string(fetch_array_size) + ",\"statements\":[";
    for (std::size_t i = 0; i < statements.size(); ++i) input += (i ? "," : "") + JsonQuote(statements[i]);
    input += "]}";
    int code = 0;
    const std::string out =
        RunChild({NODE_EXECUTABLE, NodeDir() + "/query.js"}, input, std::chrono::seconds(600), &code);
    // Empty output is reported with node's exit code; any other output must parse as exactly one
    // JSON value.
    if (out.empty()) throw std::runtime_error("node printed nothing (exit " + std::to_string(code) + ")");
    return JsonParser(out).Parse();
}

}  // namespace oracle_node
