/*
 * Opens a loopback TCP listener on a system-chosen port in the constructor and serves it from one
 * thread. Each connection is read up to the blank line that ends the headers, recorded, answered
 * with an HTTP/1.0 reply carrying the fixed status and body, and closed. requests() copies the
 * recorded texts under the mutex it shares with that thread. The destructor sets stopping_ and
 * shuts the listener down, which makes the blocked accept fail, so the thread returns and can be
 * joined.
 */
#pragma once
// A one-reply-per-connection HTTP server on 127.0.0.1 for tests: it records each request and
// answers with a fixed status line and body. It listens on a port the system chooses.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace telvan::test {

class TinyHttpServer
{
public:
    TinyHttpServer(std::string status, std::string body)
        : status_(std::move(status)), body_(std::move(body))
    {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 4);
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~TinyHttpServer()
    {
        stopping_ = true;
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        thread_.join();
    }

    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    std::vector<std::string> requests()
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void serve()
    {
        while (!stopping_) {
            const int client = accept(listener_, nullptr, nullptr);
            // A failed accept ends the thread. That is how shutdown in the destructor stops it.
            if (client < 0)
                return;
            std::string request;
            char buffer[4096];
            // Only the headers are read: a request body is not collected, and a client closing
            // early ends the loop with whatever arrived.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = recv(client, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(got));
            }
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
            }
            // Content-Length lets the client stop at the end of the body; closing the socket
            // afterwards ends this one reply.
            const std::string reply =
                "HTTP/1.0 " + status_ +
                "\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body_.size()) +
                "\r\n\r\n" + body_;
            // MSG_NOSIGNAL keeps a client that already hung up from raising SIGPIPE in the test
            // process.
            send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            close(client);
        }
    }

    std::string status_;
    std::string body_;
    int listener_ = -1;
    unsigned short port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

} // namespace telvan::test
