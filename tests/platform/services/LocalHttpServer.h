/*
 * Answers real socket connections on the loopback address with replies prepared by the test. The
 * constructor has the port bound and listening before it starts the accept thread, so url() can be
 * used at once. Each connection gets a handler thread that reads the request, looks up its path
 * and sends the reply. The handlers read the routes without a lock, so tests set them before
 * sending requests.
 */
#pragma once
// A tiny HTTP/1.0 server on 127.0.0.1 for download tests: one thread, one connection at a time
// per route handler thread, routes set by the test.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

struct HttpReply {
    int status = 200;
    std::string body;
    // Placed right before the blank line that ends the headers, so each header must bring its own
    // "\r\n".
    std::string extraHeaders;
    int delayMs = 0;
};

class LocalHttpServer {
public:
    LocalHttpServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free one, and getsockname below reads back which it was.
        a.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        ::listen(fd_, 16);
        thread_ = std::thread([this] { loop(); });
    }
    ~LocalHttpServer() {
        // Set first so delayed replies stop waiting. The shutdown then wakes the blocked accept,
        // and the accept thread is joined before the handlers because it is the one that adds to
        // their list.
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
        for (auto& t : handlers_) t.join();
    }
    void route(const std::string& path, HttpReply reply) { routes_[path] = std::move(reply); }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int hits() const { return hits_; }

private:
    void loop() {
        while (!stop_) {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) break;
            handlers_.emplace_back([this, c] { serve(c); });
        }
    }
    void serve(int c) {
        ++hits_;
        std::string req;
        char buf[2048];
        while (req.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            req.append(buf, static_cast<size_t>(n));
        }
        // For "GET /pic.png HTTP/1.1" the spaces are at 3 and 12, which leaves the 8 characters
        // "/pic.png". Without a space the path is empty and gets the 404.
        const size_t sp1 = req.find(' '), sp2 = req.find(' ', sp1 + 1);
        const std::string path = sp1 == std::string::npos ? "" : req.substr(sp1 + 1, sp2 - sp1 - 1);
        HttpReply r{404, "not found", "", 0};
        if (auto it = routes_.find(path); it != routes_.end()) r = it->second;
        // Waits in 10 ms steps so that a 3 second delay does not hold up the destructor.
        for (int waited = 0; waited < r.delayMs && !stop_; waited += 10) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::string head = "HTTP/1.0 " + std::to_string(r.status) + " X\r\nContent-Length: " + std::to_string(r.body.size()) +
                           "\r\n" + r.extraHeaders + "\r\n";
        sendAll(c, head);
        sendAll(c, r.body);
        ::close(c);
    }
    static void sendAll(int c, const std::string& s) {
        size_t off = 0;
        while (off < s.size()) {
            // One call may send only part of the text. MSG_NOSIGNAL turns a client that has hung
            // up into an error return, where a signal would end the test program.
            const ssize_t n = ::send(c, s.data() + off, s.size() - off, MSG_NOSIGNAL);
            if (n <= 0) return;
            off += static_cast<size_t>(n);
        }
    }
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> hits_{0};
    std::thread thread_;
    std::vector<std::thread> handlers_;
    std::map<std::string, HttpReply> routes_;
};
