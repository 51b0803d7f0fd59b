// The bridge's one way to the emulator: a byte stream to s3270's script port. The Winsock
// implementation lives in the DLL; tests use fakes.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace s3270 {

// Where s3270's script port is: a host name or address, and a port.
struct Address {
    std::string host;
    int port = 0;
    bool operator==(const Address&) const = default;
};

enum class ReceiveResult {
    Data,      // at least one byte was appended
    Closed,    // the other side closed the connection
    TimedOut,  // nothing arrived in time
    Failed,    // the connection broke
};

class Transport {
public:
    virtual ~Transport() = default;
    // Opens a fresh connection to the script port; false when none was made within timeout.
    virtual bool Connect(const Address& address, std::chrono::milliseconds timeout) = 0;
    // Sends every byte; false when that did not happen within timeout.
    virtual bool Send(std::string_view bytes, std::chrono::milliseconds timeout) = 0;
    // Waits up to timeout and appends between 1 and maxBytes bytes to out on Data; out is
    // unchanged otherwise.
    virtual ReceiveResult Receive(std::string& out, std::size_t maxBytes,
                                  std::chrono::milliseconds timeout) = 0;
    // Closes the connection; harmless when none is open.
    virtual void Close() = 0;
    // The bridge could not read what came back on the connection.
    virtual void ReplyUnreadable() {}
};

}  // namespace s3270
