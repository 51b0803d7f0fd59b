// The transport over Winsock: one TCP connection per action, TCP_NODELAY, and a timeout on
// connecting, sending and every receive.
#pragma once

#include <winsock2.h>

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

private:
    bool started_ = false;
    SOCKET socket_ = INVALID_SOCKET;
};

}  // namespace s3270
