// The bridge's cost per call against a raw s3270 action from the same process. Run by
// bench/s3270/run, which starts a host and s3270 and sets HLLAPI_S3270. Prints medians in
// microseconds and the ratio bridge / raw for each pair:
//   Copy PS (function 5)       against a raw Ascii() on a fresh connection
//   Query Cursor (function 7)  against a raw Query(Cursor) on a fresh connection
// and, for the record, one raw action on a kept-open connection.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using WinHllapiFn = int(__stdcall*)(int*, char*, int*, int*);

sockaddr_in g_address{};

SOCKET Open() {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    BOOL noDelay = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
    DWORD timeout = 3000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    if (connect(s, reinterpret_cast<sockaddr*>(&g_address), sizeof g_address) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

// Sends one action and reads up to its "ok" or "error" line.
bool Action(SOCKET s, const std::string& action) {
    std::string line = action + "\n";
    if (send(s, line.data(), static_cast<int>(line.size()), 0) != static_cast<int>(line.size())) {
        return false;
    }
    std::string reply;
    char buffer[8192];
    for (;;) {
        int n = recv(s, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        reply.append(buffer, static_cast<std::size_t>(n));
        if (reply.size() >= 3 && (reply.ends_with("\nok\n") || reply.ends_with("\nerror\n"))) {
            return true;
        }
    }
}

bool FreshAction(const std::string& action) {
    SOCKET s = Open();
    if (s == INVALID_SOCKET) return false;
    bool ok = Action(s, action);
    closesocket(s);
    return ok;
}

double MedianMicros(int rounds, const std::function<bool()>& once) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        auto start = Clock::now();
        if (!once()) return -1;
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main() {
    const char* setting = std::getenv("HLLAPI_S3270");
    std::string address = setting ? setting : "127.0.0.1:3271";
    std::size_t colon = address.rfind(':');
    g_address.sin_family = AF_INET;
    g_address.sin_port = htons(static_cast<u_short>(std::atoi(address.c_str() + colon + 1)));
    inet_pton(AF_INET, address.substr(0, colon).c_str(), &g_address.sin_addr);
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);

    HMODULE module = LoadLibraryW(L"whllapi.dll");
    auto entry = module ? reinterpret_cast<WinHllapiFn>(
                              reinterpret_cast<void*>(GetProcAddress(module, "WinHLLAPI")))
                        : nullptr;
    if (!entry) {
        std::printf("bench: whllapi.dll with WinHLLAPI not found beside the exe\n");
        return 1;
    }
    auto call = [&](int function, std::string& buffer, int length, int position) {
        int fn = function, len = length, pos = position;
        entry(&fn, buffer.data(), &len, &pos);
        return pos;
    };
    std::string id = "A";
    if (call(1, id, 1, 0) != 0) {
        std::printf("bench: Connect through the bridge failed; is s3270 at %s?\n", address.c_str());
        return 1;
    }

    const int rounds = 300;
    std::string screen(4000, ' ');
    std::string empty(1, '\0');
    double bridgeCopy = MedianMicros(rounds, [&] { return call(5, screen, 0, 0) == 0; });
    double rawAscii = MedianMicros(rounds, [] { return FreshAction("Ascii()"); });
    double bridgeCursor = MedianMicros(rounds, [&] { return call(7, empty, 0, 0) == 0; });
    double rawCursor = MedianMicros(rounds, [] { return FreshAction("Query(Cursor)"); });
    SOCKET kept = Open();
    double keptOpen = kept == INVALID_SOCKET
                          ? -1
                          : MedianMicros(10, [&] { return Action(kept, "Query(Cursor)"); });
    if (kept != INVALID_SOCKET) closesocket(kept);
    if (bridgeCopy < 0 || rawAscii < 0 || bridgeCursor < 0 || rawCursor < 0) {
        std::printf("bench: a call failed\n");
        return 1;
    }
    std::printf("median of %d calls, microseconds\n", rounds);
    std::printf("Copy PS through the bridge   %8.0f   raw Ascii()       %8.0f   ratio %.2f\n",
                bridgeCopy, rawAscii, bridgeCopy / rawAscii);
    std::printf("Query Cursor through bridge  %8.0f   raw Query(Cursor) %8.0f   ratio %.2f\n",
                bridgeCursor, rawCursor, bridgeCursor / rawCursor);
    std::printf("raw Query(Cursor) on a kept-open connection: %.0f\n", keptOpen);
    return 0;
}
