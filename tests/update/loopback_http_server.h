#pragma once

// A small HTTP server on 127.0.0.1 for the release check's tests. It runs on
// a thread of the test, answers each connection once through a handler and
// closes it, and stops when destroyed or, at the latest, after a minute.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace velora::update::testing {

struct HttpRequest {
    std::string method;
    std::string path;
    std::string head;  // request line and headers
};

class LoopbackHttpServer {
public:
    using Handler = std::function<std::string(const HttpRequest&)>;

    explicit LoopbackHttpServer(Handler handler) : handler_(std::move(handler)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("loopback server cannot listen");
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }

    ~LoopbackHttpServer() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }

    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int Port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // "HEAD /x", "GET /x", in the order they came.
    std::vector<std::string> Requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> lines;
        for (const HttpRequest& request : requests_) lines.push_back(request.method + " " + request.path);
        return lines;
    }

    // The request lines and headers, in the order they came.
    std::vector<std::string> Heads() const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> heads;
        for (const HttpRequest& request : requests_) heads.push_back(request.head);
        return heads;
    }

private:
    void Serve() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!stop_ && std::chrono::steady_clock::now() < deadline) {
            pollfd waiting{listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 100) <= 0) continue;
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            Answer(connection);
            ::close(connection);
        }
    }

    void Answer(int connection) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            pollfd readable{connection, POLLIN, 0};
            if (::poll(&readable, 1, 5000) <= 0) return;
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0) return;
            head.append(buffer, static_cast<std::size_t>(got));
        }
        HttpRequest request;
        request.head = head.substr(0, head.find("\r\n\r\n"));
        const std::size_t method_end = head.find(' ');
        const std::size_t path_end = head.find(' ', method_end + 1);
        request.method = head.substr(0, method_end);
        request.path = head.substr(method_end + 1, path_end - method_end - 1);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
        }
        const std::string answer = handler_(request);
        std::size_t sent = 0;
        while (sent < answer.size()) {
            const ssize_t put = ::send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
            if (put <= 0) return;
            sent += static_cast<std::size_t>(put);
        }
        ::shutdown(connection, SHUT_WR);
    }

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<HttpRequest> requests_;
};

// An answer to `request` that serves `body`: the headers alone for HEAD,
// with a Content-Length unless `announce_length` is false (the body then
// ends with the connection).
inline std::string ServeBody(const HttpRequest& request, const std::string& body,
                             bool announce_length = true) {
    std::string answer = "HTTP/1.1 200 OK\r\n";
    if (announce_length) answer += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    answer += "Connection: close\r\n\r\n";
    if (request.method != "HEAD") answer += body;
    return answer;
}

// A status line and an empty body.
inline std::string ServeStatus(const std::string& status_line) {
    return "HTTP/1.1 " + status_line + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

// A loopback port with nothing listening on it.
inline int ClosedLoopbackPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

}  // namespace velora::update::testing
