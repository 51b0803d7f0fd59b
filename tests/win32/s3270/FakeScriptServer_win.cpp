// The fake script port's socket handling.
#include "tests/win32/s3270/FakeScriptServer_win.h"

#include <ws2tcpip.h>

namespace testing_support {

namespace {

// Accepts loopback connections on a thread of its own, reads one line from each and replies as the
// current mode says. The constructor binds to port 0, so the system picks a free port, and then
// starts Serve, which passes one client at a time to Answer. The mode, the raw reply and the model
// are shared with the test's thread under lock_. Waits for input last 20 ms at a time, so that
// stopping_ is noticed and the destructor can join.
SOCKET ListenOnLoopback(int* port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return s;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    int size = sizeof address;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(s, 16) != 0 || getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    *port = ntohs(address.sin_port);
    return s;
}

// Also true when the peer has closed, in which case recv returns 0. A time of 1500 ms becomes 1 s
// and 500000 µs.
bool Readable(SOCKET s, long ms) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    return select(0, &set, nullptr, nullptr, &tv) > 0;
}

// send may take only part of the bytes, so the rest is offered again until all are taken or the
// connection fails.
bool SendAll(SOCKET s, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        int n = send(s, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

FakeScriptServer::FakeScriptServer() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = ListenOnLoopback(&port_);
    if (listener_ != INVALID_SOCKET) thread_ = std::thread([this] { Serve(); });
}

FakeScriptServer::~FakeScriptServer() {
    stopping_ = true;
    // Serve uses the listener until it returns, so the join comes before the close.
    if (thread_.joinable()) thread_.join();
    if (listener_ != INVALID_SOCKET) closesocket(listener_);
    WSACleanup();
}

void FakeScriptServer::SetMode(Mode mode, std::string raw) {
    std::lock_guard<std::mutex> guard(lock_);
    mode_ = mode;
    raw_ = std::move(raw);
}

void FakeScriptServer::Serve() {
    while (!stopping_) {
        if (!Readable(listener_, 20)) continue;
        SOCKET client = accept(listener_, nullptr, nullptr);
        if (client == INVALID_SOCKET) continue;
        Answer(client);
        closesocket(client);
    }
}

void FakeScriptServer::Answer(SOCKET client) {
    std::string line;
    char c = 0;
    // A line ends at LF or at 4096 bytes; a client that closes earlier gets no reply and its line
    // is not recorded.
    while (!stopping_ && line.size() < 4096) {
        if (!Readable(client, 20)) continue;
        if (recv(client, &c, 1, 0) != 1) return;
        if (c == '\n') break;
        line.push_back(c);
    }
    Mode mode;
    std::string reply;
    {
        // The reply is prepared under the lock but sent after it is released, so a slow client
        // does not hold up With or SetMode. A later SetMode does not affect this connection.
        std::lock_guard<std::mutex> guard(lock_);
        mode = mode_;
        if (mode == Mode::Answer) reply = model_.Script(line);
        if (mode == Mode::Raw) reply = raw_;
        if (mode != Mode::Answer) model_.actions.push_back(line);
    }
    if (mode == Mode::Hang) {
        // Say nothing until the client gives up and closes.
        char sink[256];
        while (!stopping_) {
            if (Readable(client, 20) && recv(client, sink, sizeof sink, 0) <= 0) return;
        }
        return;
    }
    if (mode == Mode::Endless) {
        std::string row = "data: " + std::string(100, 'x') + "\n";
        while (!stopping_ && SendAll(client, row)) {
        }
        return;
    }
    SendAll(client, reply);
}

// Winsock must already be started, for example by a living FakeScriptServer; if no socket can be
// opened the result is 0.
int UnusedPort() {
    int port = 0;
    SOCKET s = ListenOnLoopback(&port);
    if (s != INVALID_SOCKET) closesocket(s);
    return port;
}

}  // namespace testing_support
