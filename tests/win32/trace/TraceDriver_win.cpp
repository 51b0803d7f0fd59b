// A program that talks to its emulator as automation does: it loads whllapi.dll from its own
// folder and makes a session of raw WinHLLAPI calls, some as the console makes them and some
// as no named form would. The round-trip test puts the trace library beside it. With "poll" it
// logs on to a slow host and asks for the screen until the host has answered, as automation
// waits, then waits on its own; "crash" crashes in the middle of that poll, and "quit" ends
// there as a program that gives up does.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

using WinHllapiFn = int(__stdcall*)(int*, char*, int*, int*);

WinHllapiFn g_entry = nullptr;

int Call(int function, std::string buffer, int length, int position) {
    int fn = function;
    g_entry(&fn, buffer.data(), &length, &position);
    return position;
}

std::string Text(const char* text) { return std::string(text) + '\0'; }

// The host takes a second to answer the log-on; the program looks every 50 ms.
int Poll(const std::string& mode) {
    Call(1, Text("A"), 1, 0);
    Call(3, Text("user1@Tacct42@TSLOW 2@E"), 23, 0);
    int polls = 0;
    while (Call(5, std::string(4000, ' ') + '\0', 0, 0) == 4) {
        if (++polls == 3) {
            if (mode == "quit") return 0;
            if (mode == "crash") {
                volatile int* nowhere = nullptr;
                *nowhere = 1;
            }
        }
        Sleep(50);
    }
    Sleep(300);
    Call(6, Text("ENTER received"), 14, 1);
    Call(2, Text("A"), 1, 0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    SetDllDirectoryW(L"");
    HMODULE library = LoadLibraryW(L"whllapi.dll");
    g_entry = library ? reinterpret_cast<WinHllapiFn>(
                            reinterpret_cast<void*>(GetProcAddress(library, "WinHLLAPI")))
                      : nullptr;
    if (!g_entry) {
        std::printf("driver: no whllapi.dll with WinHLLAPI beside the driver\n");
        return 3;
    }
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "poll" || mode == "crash" || mode == "quit") return Poll(mode);
    Call(1, Text("A"), 1, 0);
    Call(5, std::string(4000, ' ') + '\0', 0, 0);   // the console's buffer
    Call(3, Text("user1@Tacct42@E"), 15, 0);
    Call(5, std::string(1920, '\0'), 0, 0);         // a buffer of exactly one screen
    Call(6, Text("ENTER received"), 14, 1);
    Call(6, Text("Userid"), 6, 7);
    Call(3, Text("@3"), 2, 0);
    Call(15, Text("abc"), 3, 1860);
    Call(40, Text(""), 0, 1862);
    Call(7, Text(""), 0, 0);
    Call(3, Text("@E@E"), 2, 0);                    // a length shorter than the text
    Call(999, Text("anything"), 8, 3);              // a function no session answers
    Call(5, std::string(4000, ' ') + '\0', 0, 0);
    Call(2, Text("A"), 1, 0);
    return 0;
}
