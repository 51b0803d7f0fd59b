// The transport over Winsock: one TCP connection per action, TCP_NODELAY, and a timeout on
// connecting, sending and every receive.
#pragma once

#include <winsock2.h>

#include <string>

#include "emulators/s3270/Transport.h"

namespace s3270 {

class WinsockTransport final : public Transport {
public:
    WinsockTransport();
    ~WinsockTransport() override;
    WinsockTransport(const WinsockTransport&) = delete;
    WinsockTransport& operator=(const WinsockTransport&) = delete;

    bool Connect(const Address& address, std::chrono::milliseconds timeout) override;
    bool Send(std::string_view bytes, std::chrono::milliseconds timeout) override;
    ReceiveResult Receive(std::string& out, std::size_t maxBytes,
                          std::chrono::milliseconds timeout) override;
    void Close() override;
    void ReplyUnreadable() override;

private:
    // One line on the process's standard error naming where s3270 was sought and what went
    // wrong, so a program that gets 9 back can say why.
    void Say(const std::string& what) const;

    bool started_ = false;
    std::string where_;  // host:port of the last Connect
    SOCKET socket_ = INVALID_SOCKET;
};

}  // namespace s3270
