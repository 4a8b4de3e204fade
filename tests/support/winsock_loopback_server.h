#pragma once

// A small HTTP server on 127.0.0.1 for the Windows build's tests (Winsock),
// run on a thread of the test.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace velora::update::testing {

// Serves each connection on 127.0.0.1 once through `answer` (given the
// request head, it returns the bytes to send, or sleeps to stall), then
// closes it; stops when destroyed or after a minute at the latest.
class LoopbackServer {
public:
    using Answer = std::function<std::string(const std::string& request)>;

    // Each server makes its own WSAStartup call, and the destructor's WSACleanup is paired with
    // it.
    explicit LoopbackServer(Answer answer) : answer_(std::move(answer)) {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof address;
        // With sin_port left at 0, bind picks a free port, which getsockname reads back for Url.
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 8) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("loopback server could not listen");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackServer() {
        stop_ = true;
        thread_.join();
        closesocket(listener_);
        WSACleanup();
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int Requests() const { return requests_; }

private:
    void Serve() {
        // The deadline ends the loop after a minute even if the server is never destroyed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!stop_ && std::chrono::steady_clock::now() < deadline) {
            fd_set ready;
            FD_ZERO(&ready);
            FD_SET(listener_, &ready);
            // Each select waits at most 100 ms, so stop_ is checked about ten times a second. The
            // destructor's join therefore waits up to that long, plus any answer still running.
            timeval wait{0, 100000};
            if (select(0, &ready, nullptr, nullptr, &wait) <= 0) continue;
            const SOCKET client = accept(listener_, nullptr, nullptr);
            if (client == INVALID_SOCKET) continue;
            // The count rises once per accepted connection, before anything is read, so a client
            // that sends nothing still counts as a request.
            ++requests_;
            std::string request;
            char buffer[4096];
            // Reading stops at the blank line, at the peer's close or at an error. A request body
            // is not waited for, though bytes that arrive in the same recv are kept.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const int got = recv(client, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                request.append(buffer, got);
            }
            // answer_ runs on the server thread, so an answer that sleeps holds up every later
            // connection.
            const std::string reply = answer_(request);
            send(client, reply.data(), static_cast<int>(reply.size()), 0);
            // Half-closing marks the end of the reply, which is the only end marker when Reply was
            // called without a length.
            shutdown(client, SD_SEND);
            closesocket(client);
        }
    }

    Answer answer_;
    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

// Reply("200 OK", "hi") gives the status line, Connection: close, Content-Length: 2, a blank line
// and then hi.
inline std::string Reply(const std::string& status, const std::string& body, bool with_length = true) {
    std::string head = "HTTP/1.1 " + status + "\r\nConnection: close\r\n";
    if (with_length) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return head + "\r\n" + body;
}

}  // namespace velora::update::testing
