// The simulated session: a 3270 presentation space with field attributes, the cursor and the
// keyboard lock, and a small host that answers AID keys with new screens.
#include "emulators/sim/Session.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace rc = hllapi::rc;
using hllapi::Key;
using hllapi::KeyToken;

namespace {

int Offset(int row, int column) {
    return (row - 1) * kColumns + (column - 1);
}

int Wrap(int offset) {
    return ((offset % kScreenSize) + kScreenSize) % kScreenSize;
}

std::string TrimRight(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The name a host shows for an AID key: "ENTER", "CLEAR", "PF7", "PA2".
std::string AidName(const KeyToken& key) {
    switch (key.key) {
        case Key::Enter:
            return "ENTER";
        case Key::Clear:
            return "CLEAR";
        case Key::Pf:
            return "PF" + std::to_string(key.number);
        case Key::Pa:
            return "PA" + std::to_string(key.number);
        default:
            return "";
    }
}

constexpr std::string_view kHelpMessage =
    "Type into the input fields, then press ENTER to send them; PF3 comes back here.";

}  // namespace

Session::Session() {
    ShowWelcome("");
}

std::int32_t Session::Call(std::int32_t* function, char* data, std::int32_t* length,
                           std::int32_t* position) {
    return hllapi::Dispatch(*this, function, data, length, position);
}

std::span<const hllapi::Handler<Session>> Session::Handlers() {
    using hllapi::Call;
    namespace fn = hllapi::fn;
    static constexpr hllapi::Handler<Session> kHandlers[] = {
        {fn::kConnect, [](Session& s, const Call& c) { return s.Connect(c.data, *c.length); }},
        {fn::kDisconnect, [](Session& s, const Call&) { return s.Disconnect(); }},
        {fn::kSendKey, [](Session& s, const Call& c) { return s.SendKey(c.data, *c.length); }},
        {fn::kCopyPresentationSpace,
         [](Session& s, const Call& c) { return s.CopyPresentationSpace(c.data); }},
        {fn::kSearchPresentationSpace,
         [](Session& s, const Call& c) { return s.SearchPresentationSpace(c.data, c.length); }},
        {fn::kQueryCursorLocation,
         [](Session& s, const Call& c) { return s.QueryCursorLocation(c.length); }},
        {fn::kCopyStringToPresentationSpace,
         [](Session& s, const Call& c) {
             return s.CopyStringToPresentationSpace(c.data, *c.length, c.position);
         }},
        {fn::kSetCursor, [](Session& s, const Call& c) { return s.SetCursor(c.position); }},
    };
    return kHandlers;
}

bool Session::Answers(std::int32_t function) const {
    return hllapi::FindHandler(Handlers(), function) != nullptr;
}

std::int32_t Session::Answer(const hllapi::Call& call) {
    const hllapi::Handler<Session>* handler = hllapi::FindHandler(Handlers(), call.info.number);
    return handler ? handler->answer(*this, call) : rc::kNotSupported;
}

std::int32_t Session::Connect(const char* data, std::int32_t length) {
    if (length < 1) return rc::kParameterError;
    if (data[0] != 'A') return rc::kNotConnected;
    // Connecting again to the session already connected is harmless: it stays connected.
    connected_ = true;
    return rc::kOk;
}

std::int32_t Session::Disconnect() {
    connected_ = false;
    return rc::kOk;
}

bool Session::Presses(const KeyToken& token) {
    switch (token.key) {
        case Key::Character:
        case Key::Enter:
        case Key::Clear:
        case Key::Pf:
        case Key::Pa:
        case Key::Tab:
        case Key::Backtab:
        case Key::Home:
        case Key::EraseEof:
        case Key::Reset:
        case Key::Left:
        case Key::Right:
        case Key::Up:
        case Key::Down:
            return true;
        default:
            return false;
    }
}

std::int32_t Session::SendKey(const char* data, std::int32_t length) {
    if (length <= 0 || length > hllapi::kMaxSendKeyLength) return rc::kParameterError;
    hllapi::KeyTokens parsed =
        hllapi::TokenizeKeys(std::string_view(data, static_cast<std::size_t>(length)));
    if (!parsed.ok) return rc::kInhibited;
    // A key this session does not have refuses the string as a fault does: before any key runs.
    for (const KeyToken& key : parsed.tokens) {
        if (!Presses(key)) return rc::kInhibited;
    }
    for (const KeyToken& key : parsed.tokens) {
        // A locked keyboard takes nothing but Reset, the way an operator error is cleared.
        if (locked_ && key.key != Key::Reset) return rc::kInhibited;
        if (hllapi::IsAid(key.key)) {
            HostAnswers(key);
            continue;
        }
        switch (key.key) {
            case Key::Character:
                if (!Type(key.character)) return rc::kInhibited;
                break;
            case Key::EraseEof:
                if (!EraseToEndOfField()) return rc::kInhibited;
                break;
            case Key::Reset:
                locked_ = false;
                break;
            case Key::Tab:
                Tab();
                break;
            case Key::Backtab:
                Backtab();
                break;
            case Key::Home:
                cursor_ = FirstInputField();
                break;
            case Key::Left:
                MoveCursor(-1);
                break;
            case Key::Right:
                MoveCursor(1);
                break;
            case Key::Up:
                MoveCursor(-kColumns);
                break;
            case Key::Down:
                MoveCursor(kColumns);
                break;
            default:
                break;
        }
    }
    return rc::kOk;
}

std::int32_t Session::CopyPresentationSpace(char* data) {
    std::string screen = Screen();
    std::memcpy(data, screen.data(), screen.size());
    // The screen is copied also while the keyboard is locked; the code tells the caller so.
    return locked_ ? rc::kInhibited : rc::kOk;
}

std::int32_t Session::SearchPresentationSpace(const char* data, std::int32_t* length) {
    if (*length <= 0) return rc::kParameterError;
    if (*length > kScreenSize) {
        *length = 0;
        return rc::kNotFound;
    }
    std::string screen = Screen();
    std::size_t found = screen.find(std::string_view(data, static_cast<std::size_t>(*length)));
    if (found == std::string::npos) {
        *length = 0;
        return rc::kNotFound;
    }
    // The emulator writes the found position into the length argument.
    *length = static_cast<std::int32_t>(found) + 1;
    return rc::kOk;
}

std::int32_t Session::QueryCursorLocation(std::int32_t* length) {
    *length = cursor_ + 1;
    return rc::kOk;
}

std::int32_t Session::CopyStringToPresentationSpace(const char* data, std::int32_t length,
                                                    std::int32_t position) {
    if (length <= 0) return rc::kParameterError;
    if (position < 1 || position > kScreenSize) return rc::kInvalidPosition;
    int start = position - 1;
    if (locked_ || ProtectedAt(start)) return rc::kInhibited;
    int end = FieldEnd(start);
    int room = Formatted() ? Wrap(end - start) + 1 : kScreenSize - start;
    int count = std::min(length, room);
    // Only the bytes that fit are read: the rest of the string is never looked at.
    for (int i = 0; i < count; ++i) cells_[Wrap(start + i)].character = data[i];
    return length > room ? rc::kTruncated : rc::kOk;
}

std::int32_t Session::SetCursor(std::int32_t position) {
    if (position < 1 || position > kScreenSize) return rc::kInvalidPosition;
    cursor_ = position - 1;
    return rc::kOk;
}

std::string Session::Screen() const {
    std::string screen(kScreenSize, ' ');
    for (int i = 0; i < kScreenSize; ++i) {
        if (!cells_[i].attribute) screen[i] = cells_[i].character;
    }
    return screen;
}

std::string Session::Row(int row) const {
    if (row < 1 || row > kRows) return {};
    return Screen().substr(static_cast<std::size_t>(Offset(row, 1)), kColumns);
}

bool Session::IsProtected(int position) const {
    return position >= 1 && position <= kScreenSize && ProtectedAt(position - 1);
}

bool Session::IsFieldAttribute(int position) const {
    return position >= 1 && position <= kScreenSize && cells_[position - 1].attribute;
}

bool Session::Formatted() const {
    return std::any_of(cells_.begin(), cells_.end(), [](const Cell& c) { return c.attribute; });
}

int Session::AttributeOf(int offset) const {
    for (int step = 0; step < kScreenSize; ++step) {
        int at = Wrap(offset - step);
        if (cells_[at].attribute) return at;
    }
    return -1;
}

bool Session::ProtectedAt(int offset) const {
    if (cells_[offset].attribute) return true;
    int attribute = AttributeOf(offset);
    return attribute >= 0 && cells_[attribute].isProtected;
}

int Session::FieldEnd(int offset) const {
    // A field runs up to the next attribute, wrapping from the last position to the first; an
    // unformatted screen is one field that ends with the screen.
    if (!Formatted()) return kScreenSize - 1;
    for (int step = 1; step < kScreenSize; ++step) {
        if (cells_[Wrap(offset + step)].attribute) return Wrap(offset + step - 1);
    }
    return Wrap(offset - 1);
}

std::vector<int> Session::InputFieldStarts() const {
    std::vector<int> starts;
    for (int i = 0; i < kScreenSize; ++i) {
        if (!cells_[i].attribute || cells_[i].isProtected) continue;
        int first = Wrap(i + 1);
        if (!cells_[first].attribute)
            starts.push_back(first);  // a field of no positions is skipped
    }
    std::sort(starts.begin(), starts.end());
    return starts;
}

int Session::FirstInputField() const {
    std::vector<int> starts = InputFieldStarts();
    return starts.empty() ? 0 : starts.front();
}

bool Session::Type(char character) {
    if (ProtectedAt(cursor_)) {
        locked_ = true;
        return false;
    }
    cells_[cursor_].character = character;
    int next = Wrap(cursor_ + 1);
    // Past the last position of a field the cursor skips to the next input field, so typing runs
    // on from one field into the next as on a terminal whose protected fields skip.
    if (cells_[next].attribute) {
        Tab();
    } else {
        cursor_ = next;
    }
    return true;
}

bool Session::EraseToEndOfField() {
    if (ProtectedAt(cursor_)) {
        locked_ = true;
        return false;
    }
    int end = FieldEnd(cursor_);
    for (int at = cursor_;; at = Wrap(at + 1)) {
        cells_[at].character = 0;
        if (at == end) break;
    }
    return true;
}

void Session::Tab() {
    std::vector<int> starts = InputFieldStarts();
    if (starts.empty()) {
        cursor_ = 0;
        return;
    }
    auto next = std::upper_bound(starts.begin(), starts.end(), Wrap(cursor_));
    cursor_ = next == starts.end() ? starts.front() : *next;
}

void Session::Backtab() {
    std::vector<int> starts = InputFieldStarts();
    if (starts.empty()) {
        cursor_ = 0;
        return;
    }
    if (!ProtectedAt(cursor_)) {
        int first = Wrap(AttributeOf(cursor_) + 1);
        if (first != cursor_) {
            cursor_ = first;
            return;
        }
    }
    auto previous = std::lower_bound(starts.begin(), starts.end(), cursor_);
    cursor_ = previous == starts.begin() ? starts.back() : *(previous - 1);
}

void Session::MoveCursor(int delta) {
    cursor_ = Wrap(cursor_ + delta);
}

void Session::HostAnswers(const KeyToken& aid) {
    switch (aid.key) {
        case Key::Enter:
            ShowAnswer(ReadInputs());
            break;
        case Key::Clear:
            ClearScreen();
            panel_ = Panel::Cleared;
            break;
        case Key::Pf:
            if (aid.number == 3) {
                ShowWelcome("");
            } else if (aid.number == 1) {
                ShowMessage(kHelpMessage);
            } else {
                ShowMessage(AidName(aid) + " is not assigned on this panel.");
            }
            break;
        default:
            ShowMessage(AidName(aid) + " is not assigned on this panel.");
            break;
    }
    // The host answers at once and restores the keyboard, with the cursor in the first input field.
    locked_ = false;
    cursor_ = FirstInputField();
}

void Session::ClearScreen() {
    cells_.fill(Cell{});
    inputNames_.clear();
    cursor_ = 0;
}

void Session::Put(int row, int column, std::string_view text) {
    int at = Offset(row, column);
    for (char c : text) {
        if (at >= kScreenSize) break;
        if (!cells_[at].attribute) cells_[at].character = c;
        ++at;
    }
}

void Session::AddField(int row, int column, bool isProtected) {
    Cell& cell = cells_[Offset(row, column)];
    cell.attribute = true;
    cell.isProtected = isProtected;
    cell.character = 0;
}

void Session::BlankProtectedText() {
    // Protected text the host writes fills its whole field with blanks; input fields keep nulls.
    // One pass, carrying the attribute in force from position to position: looking it up for
    // each position made every host answer cost millions of steps. The screen wraps, so the
    // last attribute governs the positions before the first one.
    int last = AttributeOf(kScreenSize - 1);
    bool isProtected = last >= 0 && cells_[last].isProtected;
    for (int i = 0; i < kScreenSize; ++i) {
        if (cells_[i].attribute) {
            isProtected = cells_[i].isProtected;
        } else if (isProtected) {
            cells_[i].character = ' ';
        }
    }
}

void Session::PutTitle() {
    Put(1, 2, "SIMHOST");
    Put(1, 31, "SIMULATED 3270 HOST");
    Put(1, 71, "SESSION A");
}

void Session::ShowWelcome(std::string_view message) {
    ClearScreen();
    panel_ = Panel::Welcome;
    AddField(1, 1, true);
    AddField(9, 15, false);
    AddField(9, 24, true);
    AddField(10, 15, false);
    AddField(10, 24, true);
    AddField(24, 19, false);
    inputNames_ = {"Userid", "Account", "Command"};
    BlankProtectedText();
    PutTitle();
    Put(3, 22, "Welcome to the simulated 3270 session");
    Put(5, 3, "This is a simulated session: no real host is connected. It answers your");
    Put(6, 3, "keys and HLLAPI calls the way a 3270 host application would.");
    Put(9, 3, "Userid  ===>");
    Put(9, 26, "(any name)");
    Put(10, 3, "Account ===>");
    Put(10, 26, "(optional)");
    Put(12, 3, "Type a command on the command line and press ENTER to send your input;");
    Put(13, 3, "the host shows what it received.");
    Put(22, 2, "ENTER=Send  PF1=Help  PF3=Start panel  PA1=Attention  CLEAR=Clear screen");
    Put(24, 6, "Command ===>");
    Put(welcome::kMessageRow, 2, message);
    cursor_ = FirstInputField();
}

void Session::ShowAnswer(const std::vector<std::pair<std::string, std::string>>& inputs) {
    bool fromClearedScreen = panel_ == Panel::Cleared;
    ClearScreen();
    panel_ = Panel::Answer;
    AddField(1, 1, true);
    AddField(24, 19, false);
    inputNames_ = {"Command"};
    BlankProtectedText();
    PutTitle();
    Put(3, 22, "Input received by the simulated host");
    int row = 5;
    for (const auto& [name, value] : inputs) {
        if (row > 20) break;
        std::string label = name;
        label.resize(10, ' ');
        std::string line = label + ": " + (value.empty() ? "(nothing typed)" : value);
        line.resize(std::min<std::size_t>(line.size(), kColumns - 3 + 1));
        Put(row++, 3, line);
    }
    Put(22, 2, "ENTER=Send again  PF3=Start panel  CLEAR=Clear screen");
    std::string message;
    if (fromClearedScreen) {
        message = "ENTER received: the host read the cleared screen.";
    } else {
        message = "ENTER received: the host read " + std::to_string(inputs.size()) +
                  (inputs.size() == 1 ? " input field." : " input fields.");
    }
    Put(welcome::kMessageRow, 2, message);
    Put(24, 6, "Command ===>");
    cursor_ = FirstInputField();
}

void Session::ShowMessage(std::string_view message) {
    // The host rewrites the message line of the screen shown; on a cleared screen it lands
    // among the nulls like any text the host sends.
    for (int column = 2; column <= kColumns; ++column) {
        Cell& cell = cells_[Offset(welcome::kMessageRow, column)];
        if (!cell.attribute) cell.character = ' ';
    }
    Put(welcome::kMessageRow, 2, message.substr(0, kColumns - 1));
    cursor_ = FirstInputField();
}

std::vector<std::pair<std::string, std::string>> Session::ReadInputs() const {
    std::vector<std::pair<std::string, std::string>> inputs;
    // Nulls are not sent to the host: a field reads as the characters typed into it.
    auto withoutNulls = [](std::string text) {
        text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
        return TrimRight(std::move(text));
    };
    if (!Formatted()) {
        std::string all;
        for (const Cell& cell : cells_) all.push_back(cell.character);
        inputs.emplace_back("Screen", withoutNulls(all));
        return inputs;
    }
    std::vector<int> starts = InputFieldStarts();
    for (std::size_t i = 0; i < starts.size(); ++i) {
        std::string value;
        int end = FieldEnd(starts[i]);
        for (int at = starts[i];; at = Wrap(at + 1)) {
            value.push_back(cells_[at].character);
            if (at == end) break;
        }
        std::string name =
            i < inputNames_.size() ? inputNames_[i] : "Field " + std::to_string(i + 1);
        inputs.emplace_back(name, withoutNulls(value));
    }
    return inputs;
}

}  // namespace sim
