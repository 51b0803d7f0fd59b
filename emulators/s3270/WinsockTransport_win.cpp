// Winsock sockets in non-blocking mode, each wait bounded by select().
#include "emulators/s3270/WinsockTransport_win.h"

#include <ws2tcpip.h>

#include <string>

namespace s3270 {

namespace {

// Splits the count into whole seconds and leftover microseconds, so 2500 ms becomes 2 s and 500000
// us. A negative timeout counts as zero, which makes select() look once and return instead of
// blocking.
timeval ToTimeval(std::chrono::milliseconds timeout) {
    long long ms = timeout.count() > 0 ? timeout.count() : 0;
    timeval tv;
    tv.tv_sec = static_cast<long>(ms / 1000);
    tv.tv_usec = static_cast<long>((ms % 1000) * 1000);
    return tv;
}

// Waits until the socket can be written (or, with forRead, read); false on timeout or error,
// with timedOut telling which.
bool WaitFor(SOCKET s, bool forRead, std::chrono::milliseconds timeout, bool* timedOut = nullptr) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    // Winsock reports a failed non-blocking connect in the exception set, not as writability, so
    // without this set a refused connection would be noticed only when the timeout ran out.
    fd_set failed;
    FD_ZERO(&failed);
    FD_SET(s, &failed);
    timeval tv = ToTimeval(timeout);
    // Winsock ignores the first argument. select() rewrites the sets it is given, leaving in them
    // just the sockets that are ready.
    int n = select(0, forRead ? &set : nullptr, forRead ? nullptr : &set, &failed, &tv);
    // A select() error is negative, so it returns false with timedOut false.
    if (timedOut != nullptr) *timedOut = n == 0;
    return n > 0 && FD_ISSET(s, &set);
}

std::string SocketErrorWords(int error) {
    switch (error) {
        case WSAECONNREFUSED: return "connection refused";
        case WSAETIMEDOUT: return "timed out";
        case WSAECONNRESET: return "connection reset";
        case WSAENETUNREACH:
        case WSAEHOSTUNREACH: return "no route to it";
        default: return "socket error " + std::to_string(error);
    }
}

std::string Milliseconds(std::chrono::milliseconds timeout) {
    return std::to_string(timeout.count()) + " ms";
}

}  // namespace

WinsockTransport::WinsockTransport() {
    WSADATA data;
    // Each successful WSAStartup needs one WSACleanup, so the outcome is kept for the destructor
    // and for Connect.
    started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

WinsockTransport::~WinsockTransport() {
    // The socket has to be closed while Winsock is still running, hence before WSACleanup.
    Close();
    if (started_) WSACleanup();
}

void WinsockTransport::Say(const std::string& what) const {
    const std::string line = "s3270 bridge: s3270 at " + where_ + ": " + what + "\r\n";
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    DWORD wrote = 0;
    // A process without a standard error gets a null or invalid handle here; the line is then
    // dropped.
    if (err != nullptr && err != INVALID_HANDLE_VALUE) {
        WriteFile(err, line.data(), static_cast<DWORD>(line.size()), &wrote, nullptr);
    }
}

void WinsockTransport::ReplyUnreadable() {
    Say("a reply the bridge cannot read (is the address s3270's script port?)");
}

bool WinsockTransport::Connect(const Address& address, std::chrono::milliseconds timeout) {
    // Ends the previous connection first, so after a failed Connect socket_ is invalid and Send
    // and Receive refuse at once.
    Close();
    // Set before the first possible failure, because Say puts it in every message.
    where_ = address.host + ":" + std::to_string(address.port);
    if (!started_) {
        Say("cannot be reached: Winsock did not start");
        return false;
    }
    addrinfo hints{};
    // Accepts IPv4 and IPv6 alike; a name may resolve to several addresses, which the loop below
    // tries in order.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    std::string port = std::to_string(address.port);
    if (getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
        Say("cannot be reached: no such host");
        return false;
    }
    bool connected = false;
    std::string why = "cannot be reached";
    // Stops at the first address that connects. If none does, why describes the last one whose
    // connect was tried.
    for (addrinfo* a = found; a && !connected; a = a->ai_next) {
        SOCKET s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s == INVALID_SOCKET) continue;
        u_long nonBlocking = 1;
        // In this mode connect() returns at once with WSAEWOULDBLOCK, and WaitFor can bound the
        // wait.
        ioctlsocket(s, FIONBIO, &nonBlocking);
        // The request is one small write; without this it could wait for the ACK of the last one.
        BOOL noDelay = TRUE;
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
                   sizeof noDelay);
        int r = connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen));
        int error = r == 0 ? 0 : WSAGetLastError();
        bool timedOut = false;
        if (error == WSAEWOULDBLOCK) {
            // Whether the wait saw the connection made or refused, the socket's error says.
            WaitFor(s, false, timeout, &timedOut);
            int size = sizeof error;
            error = 0;
            getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
            // SO_ERROR is also 0 while a connect is still pending, so the timeout has to be turned
            // into an error here or the socket would pass as connected.
            if (timedOut && error == 0) error = WSAETIMEDOUT;
        }
        connected = error == 0;
        if (!connected) {
            why = "cannot be reached: " + (timedOut ? "timed out after " + Milliseconds(timeout)
                                                    : SocketErrorWords(error));
        }
        if (connected) {
            // From here the member owns the socket and Close releases it; a socket that failed is
            // closed in the loop.
            socket_ = s;
        } else {
            closesocket(s);
        }
    }
    freeaddrinfo(found);
    if (!connected) Say(why);
    return connected;
}

bool WinsockTransport::Send(std::string_view bytes, std::chrono::milliseconds timeout) {
    if (socket_ == INVALID_SOCKET) return false;
    // One deadline covers all partial sends: with 3000 ms, if the first wait takes 2000, the next
    // gets at most 1000.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!bytes.empty()) {
        int n = send(socket_, bytes.data(), static_cast<int>(bytes.size()), 0);
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        // WSAEWOULDBLOCK just means the send buffer is full, so the loop waits for room; other
        // errors end the send.
        if (n == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK) {
            Say("the connection broke while sending: " + SocketErrorWords(WSAGetLastError()));
            return false;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !WaitFor(socket_, false, left)) {
            Say("sending timed out after " + Milliseconds(timeout));
            return false;
        }
    }
    return true;
}

ReceiveResult WinsockTransport::Receive(std::string& out, std::size_t maxBytes,
                                        std::chrono::milliseconds timeout) {
    // A zero-length recv() could return 0, which would look like a closed connection.
    if (socket_ == INVALID_SOCKET || maxBytes == 0) return ReceiveResult::Failed;
    bool timedOut = false;
    // Only a timeout ends here. After a failed wait recv() still runs, since its error code tells
    // what happened.
    if (!WaitFor(socket_, true, timeout, &timedOut) && timedOut) {
        Say("no reply within " + Milliseconds(timeout) + " (timed out)");
        return ReceiveResult::TimedOut;
    }
    char buffer[16384];
    // At most 16384 bytes are taken per call, so a longer reply needs several calls, each with its
    // own timeout.
    int want = static_cast<int>(maxBytes < sizeof buffer ? maxBytes : sizeof buffer);
    int n = recv(socket_, buffer, want, 0);
    if (n > 0) {
        out.append(buffer, static_cast<std::size_t>(n));
        return ReceiveResult::Data;
    }
    if (n == 0) {
        Say("the connection was closed before the reply ended");
        return ReceiveResult::Closed;
    }
    const int error = WSAGetLastError();
    // A socket reported readable can still have nothing to give; that counts as a timeout, not a
    // broken connection.
    if (error == WSAEWOULDBLOCK) {
        Say("no reply within " + Milliseconds(timeout) + " (timed out)");
        return ReceiveResult::TimedOut;
    }
    Say("the connection broke: " + SocketErrorWords(error));
    return ReceiveResult::Failed;
}

void WinsockTransport::Close() {
    if (socket_ != INVALID_SOCKET) {
        closesocket(socket_);
        // Marks the socket as gone, so Connect and the destructor can call Close again without
        // closing a handle twice.
        socket_ = INVALID_SOCKET;
    }
}

}  // namespace s3270
