// The fake s3270's screen and action interpreter.
#include "tests/native/s3270/FakeS3270.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/Utf8.h"

namespace testing_support {

namespace {

void Put(std::wstring& screen, int at, std::wstring_view text) {
    for (wchar_t c : text) screen[static_cast<std::size_t>(at++)] = c;
}

bool Takes(std::string_view action, std::string_view name, std::string_view* argument) {
    if (action.size() < name.size() + 2 || action.substr(0, name.size()) != name ||
        action[name.size()] != '(' || action.back() != ')') {
        return false;
    }
    *argument = action.substr(name.size() + 1, action.size() - name.size() - 2);
    return true;
}

// String()'s argument: a quoted text with \" \\ and \uXXXX escapes.
bool Unquote(std::string_view argument, std::wstring* text) {
    if (argument.size() < 2 || argument.front() != '"' || argument.back() != '"') return false;
    std::string_view body = argument.substr(1, argument.size() - 2);
    std::string plain;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\') {
            plain.push_back(body[i]);
            continue;
        }
        if (++i >= body.size()) return false;
        if (body[i] == 'u') {
            if (i + 4 >= body.size()) return false;
            unsigned value = static_cast<unsigned>(
                std::strtoul(std::string(body.substr(i + 1, 4)).c_str(), nullptr, 16));
            plain += platform::utf8::FromWide(std::wstring(1, static_cast<wchar_t>(value)), U'?');
            i += 4;
        } else {
            plain.push_back(body[i]);
        }
    }
    *text = platform::utf8::ToWideUnits(plain, L'?');
    return true;
}

}  // namespace

FakeS3270::FakeS3270() : screen(kSize, L'\0') {
    attributes[0] = 0xe8;
    Put(screen, 1, L"Welcome to the test host");
    attributes[80 * 2] = 0xe0;
    Put(screen, 80 * 2 + 1, L"Caf\u00e9 ready");
    attributes[1840] = 0xe0;
    Put(screen, 1841, L"Command ==>");
    attributes[kInputStart - 1] = 0xc1;
    attributes[kInputEnd + 1] = 0xe0;
}

void FakeS3270::SetSize(int newRows, int newColumns) {
    rows = newRows;
    columns = newColumns;
    screen.assign(static_cast<std::size_t>(Size()), L'\0');
    attributes.clear();
    cursor = 0;
    // An unformatted screen with text in its first and last positions, and a character the
    // code page holds in one byte.
    Put(screen, 0, L"First \u00e9");
    screen[static_cast<std::size_t>(Size() - 1)] = L'Z';
}

int FakeS3270::Model() const {
    if (rows == 32 && columns == 80) return 3;
    if (rows == 43 && columns == 80) return 4;
    if (rows == 27 && columns == 132) return 5;
    return 2;
}

std::wstring FakeS3270::Row(int row) const {
    std::wstring text;
    for (int c = 0; c < columns; ++c) {
        int at = row * columns + c;
        wchar_t ch = screen[static_cast<std::size_t>(at)];
        text.push_back(attributes.count(at) || ch == L'\0' ? L' ' : ch);
    }
    return text;
}

std::string FakeS3270::StatusLine() const {
    char line[96];
    std::snprintf(line, sizeof line, "%c F %c %s I %d %d %d %d %d 0x0 0.000", keyboard,
                  IsProtected(cursor) ? 'P' : 'U', hostConnected ? "C(127.0.0.1)" : "N", Model(),
                  rows, columns, cursor / columns, cursor % columns);
    return line;
}

bool FakeS3270::IsProtected(int offset) const {
    if (attributes.count(offset)) return true;
    for (int k = 1; k <= Size(); ++k) {
        int at = (offset - k + Size()) % Size();
        auto found = attributes.find(at);
        if (found != attributes.end()) return (found->second & 0x20) != 0;
    }
    return false;
}

int FakeS3270::FieldEnd(int offset) const {
    for (int k = 0; k < Size(); ++k) {
        int at = (offset + k) % Size();
        if (attributes.count(at)) return at;
    }
    return offset;
}

void FakeS3270::MarkModified(int offset) {
    for (int k = 1; k <= Size(); ++k) {
        auto found = attributes.find((offset - k + Size()) % Size());
        if (found != attributes.end()) {
            found->second |= 0x01;
            return;
        }
    }
}

std::string FakeS3270::Ok(const std::vector<std::string>& data) const {
    std::string reply;
    for (const auto& line : data) reply += "data: " + line + "\n";
    return reply + StatusLine() + "\nok\n";
}

std::string FakeS3270::Error(const std::vector<std::string>& data) const {
    std::string reply;
    for (const auto& line : data) reply += "data: " + line + "\n";
    return reply + StatusLine() + "\nerror\n";
}

std::string FakeS3270::Type(std::wstring_view text) {
    if (keyboard != 'U') {
        ++typedWhileLocked;
        return Error({"Keyboard locked"});
    }
    for (wchar_t c : text) {
        if (IsProtected(cursor)) {
            keyboard = 'L';
            return Error({"Keyboard locked", "Operator error"});
        }
        screen[static_cast<std::size_t>(cursor)] = c;
        MarkModified(cursor);
        cursor = (cursor + 1) % Size();
    }
    return Ok();
}

void FakeS3270::Receive(const HostWrite& write) {
    Put(screen, write.offset, write.text);
    ++hostRecords;
    keyboard = 'U';
}

std::string FakeS3270::Script(std::string_view action) {
    actions.emplace_back(action);
    std::string_view arg;
    if (action == "Query(StatsRx)") {
        // Without a host s3270 answers an empty line.
        if (!hostConnected) return Ok({""});
        return Ok({"records " + std::to_string(hostRecords) + " bytes " +
                   std::to_string(hostRecords * 237)});
    }
    if (action == "Query(ScreenSizeCurrent)") {
        return Ok({"rows " + std::to_string(rows) + " columns " + std::to_string(columns)});
    }
    if (action == "Query(CodePage)") return Ok({"bracket sbcs gcsgid 697 cpgid 37"});
    if (action == "Query(TerminalName)") {
        return Ok({"IBM-3279-" + std::to_string(Model()) + "-E"});
    }
    if (Takes(action, "Wait", &arg)) {
        // Wait(seconds,condition) takes its time only when nothing it waits for comes.
        std::size_t comma = arg.find(',');
        std::string_view condition = comma == std::string_view::npos ? arg : arg.substr(comma + 1);
        const double seconds = comma == std::string_view::npos
                                   ? 0.0
                                   : std::atof(std::string(arg.substr(0, comma)).c_str());
        auto takeTime = [&] {
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        };
        if (condition == "Seconds") {
            takeTime();
            return Ok();
        }
        if (condition != "Output" && condition != "Unlock") {
            return Error(
                {"Wait(): Parameter must be inputfield, nvtmode, 3270mode, output, "
                 "seconds, disconnect or unlock"});
        }
        // Without a host s3270 does not wait at all.
        if (!hostConnected) return Ok();
        if (condition == "Unlock" && keyboard == 'U') return Ok();
        if (pendingHostWrite) {
            Receive(*pendingHostWrite);
            pendingHostWrite.reset();
            return Ok();
        }
        takeTime();
        return Error({"Wait(): Timed out"});
    }
    if (action == "Query(ConnectionState)") {
        return Ok({hostConnected ? "connected-3270" : "not-connected"});
    }
    if (action == "Query(Cursor)") {
        return Ok({std::to_string(cursor / columns) + " " + std::to_string(cursor % columns)});
    }
    if (action == "Ascii()") {
        std::vector<std::string> lines;
        for (int r = 0; r < rows; ++r) lines.push_back(platform::utf8::FromWide(Row(r), U'?'));
        return Ok(lines);
    }
    if (action == "ReadBuffer(Ascii)") {
        std::vector<std::string> lines;
        for (int r = 0; r < rows; ++r) {
            std::string line;
            for (int c = 0; c < columns; ++c) {
                int at = r * columns + c;
                if (!line.empty()) line.push_back(' ');
                char token[16];
                auto found = attributes.find(at);
                if (found != attributes.end()) {
                    std::snprintf(token, sizeof token, "SF(c0=%02x)", found->second);
                    line += token;
                    continue;
                }
                std::string bytes = platform::utf8::FromWide(
                    std::wstring(1, screen[static_cast<std::size_t>(at)]), U'?');
                if (bytes == std::string(1, '\0')) {
                    line += "00";
                    continue;
                }
                for (unsigned char b : bytes) {
                    std::snprintf(token, sizeof token, "%02x", b);
                    line += token;
                }
            }
            lines.push_back(line);
        }
        return Ok(lines);
    }
    if (Takes(action, "MoveCursor", &arg)) {
        // Locked: s3270 answers ok and does nothing.
        if (keyboard == 'U') {
            int offset = std::atoi(std::string(arg).c_str());
            cursor = offset < 0 ? 0 : offset >= Size() ? Size() - 1 : offset;
        }
        return Ok();
    }
    if (Takes(action, "String", &arg)) {
        std::wstring text;
        if (!Unquote(arg, &text)) return Error({"String(): syntax error"});
        return Type(text);
    }
    if (action == "Enter()" || action == "Clear()" || Takes(action, "PF", &arg) ||
        Takes(action, "PA", &arg) || action == "SysReq()") {
        if (Takes(action, "PF", &arg) &&
            (std::atoi(std::string(arg).c_str()) < 1 || std::atoi(std::string(arg).c_str()) > 24)) {
            return Error({"PF(): Invalid argument '" + std::string(arg) + "'"});
        }
        if (keyboard != 'U') ++typedWhileLocked;
        if (!hostConnected) return Ok();
        if (action == "Clear()") {
            for (auto& c : screen) c = L'\0';
            attributes.clear();
            cursor = 0;
        }
        keyboard = 'L';
        return Ok();
    }
    if (action == "Reset()") {
        keyboard = 'U';
        return Ok();
    }
    if (action == "Home()") {
        if (keyboard == 'U') cursor = kInputStart;
        return Ok();
    }
    if (action == "Tab()") {
        if (keyboard == 'U') cursor = kInputStart;
        return Ok();
    }
    if (action == "Right()" || action == "Left()" || action == "Up()" || action == "Down()") {
        if (keyboard != 'U') ++typedWhileLocked;
        int step = action == "Right()"  ? 1
                   : action == "Left()" ? -1
                   : action == "Up()"   ? -columns
                                        : columns;
        if (keyboard == 'U') cursor = (cursor + step + Size()) % Size();
        return Ok();
    }
    if (action == "EraseEOF()") {
        if (keyboard != 'U') ++typedWhileLocked;
        if (IsProtected(cursor)) {
            keyboard = 'L';
            return Error({"Keyboard locked", "Operator error"});
        }
        for (int at = cursor; at != FieldEnd(cursor); at = (at + 1) % Size()) {
            screen[static_cast<std::size_t>(at)] = L'\0';
        }
        MarkModified(cursor);
        return Ok();
    }
    if (action == "BackTab()" || action == "Newline()" || action == "Delete()" ||
        action == "ToggleInsert()" || action == "FieldEnd()" || action == "EraseInput()" ||
        action == "DeleteWord()") {
        if (keyboard != 'U') ++typedWhileLocked;
        return Ok();
    }
    return Error({"Unknown action: " + std::string(action)});
}

}  // namespace testing_support
