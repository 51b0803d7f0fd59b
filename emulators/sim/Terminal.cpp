// The simulated terminal: its screens, its keys and its host's timing.
#include "emulators/sim/Terminal.h"

#include <algorithm>
#include <chrono>

namespace sim {

using hllapi::Key;
using hllapi::KeyToken;
using session::Done;

namespace {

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

constexpr std::int64_t kHalfSecond = 500;

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The half seconds a command line of "SLOW" or "SLOW n" asks the host to take, or 0.
int SlowCommand(std::string_view command) {
    while (!command.empty() && command.front() == ' ') command.remove_prefix(1);
    if (command.size() < 4) return 0;
    for (std::size_t i = 0; i < 4; ++i) {
        if (Upper(command[i]) != "SLOW"[i]) return 0;
    }
    command.remove_prefix(4);
    while (!command.empty() && command.front() == ' ') command.remove_prefix(1);
    if (command.empty()) return kSlowDefault;
    int halfSeconds = 0;
    for (char c : command) {
        if (c < '0' || c > '9') return 0;
        halfSeconds = std::min(halfSeconds * 10 + (c - '0'), kSlowLongest);
    }
    return halfSeconds;
}

}  // namespace

std::int64_t SteadyMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Terminal::Terminal(char name, int rows, int columns, Clock clock)
    : name_(name),
      rows_(rows),
      columns_(columns),
      cells_(static_cast<std::size_t>(rows * columns)),
      clock_(clock) {
    ShowWelcome("");
}

bool Terminal::Presses(const KeyToken& token) const {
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

session::State Terminal::StateNow() const {
    session::State state;
    state.online = true;
    state.keyboard = busy_     ? session::Keyboard::Busy
                     : locked_ ? session::Keyboard::OperatorError
                               : session::Keyboard::Free;
    state.rows = rows_;
    state.columns = columns_;
    state.cursor = cursor_;
    return state;
}

std::optional<session::View> Terminal::Read(bool withAttributes) {
    session::View view;
    view.state = StateNow();
    view.text = Screen();
    if (withAttributes) {
        view.attributes.assign(cells_.size(), -1);
        for (int i = 0; i < Size(); ++i) {
            if (cells_[i].attribute) view.attributes[i] = AttributeByte(i);
        }
    }
    return view;
}

std::optional<session::Description> Terminal::Describe() {
    // Base attributes, no programmed symbols, the host code page of US English.
    return session::Description{rows_, columns_, false, 37};
}

Done Terminal::Type(std::string_view bytes) {
    for (char c : bytes) {
        if (!TypeOne(c)) return Done::Refused;
    }
    return Done::Ok;
}

Done Terminal::Press(const KeyToken& key) {
    if (hllapi::IsAid(key.key)) {
        HostAnswers(key);
        return Done::Ok;
    }
    switch (key.key) {
        case Key::EraseEof:
            if (!EraseToEndOfField()) return Done::Refused;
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
            Move(-1);
            break;
        case Key::Right:
            Move(1);
            break;
        case Key::Up:
            Move(-columns_);
            break;
        case Key::Down:
            Move(columns_);
            break;
        default:
            return Done::Refused;
    }
    return Done::Ok;
}

Done Terminal::Reset() {
    // Reset clears an operator error; the host's lock stays until it answers.
    if (busy_) return Done::Refused;
    if (locked_) Updated(false, true);
    locked_ = false;
    return Done::Ok;
}

Done Terminal::Write(int offset, std::string_view bytes) {
    // Bytes as they are, control and zero bytes too: this screen holds any byte.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        cells_[Wrap(offset + static_cast<int>(i))].character = bytes[i];
    }
    MarkModified(offset);
    return Done::Ok;
}

Done Terminal::MoveCursor(int offset) {
    cursor_ = offset;
    return Done::Ok;
}

bool Terminal::Await(session::Until until, std::int64_t milliseconds) {
    // Nothing here changes while the caller waits but a slow host's answer, so a wait skips its
    // time at once: to the answer when that ends it, or to its end.
    const std::int64_t left = std::max<std::int64_t>(answerAt_ - Now(), 0);
    const bool answerEnds = until != session::Until::Time && busy_ &&
                            (milliseconds < 0 || left <= milliseconds);
    // Bounded all the same: a slow host answers within kSlowLongest half seconds.
    Skip(answerEnds ? left : std::max<std::int64_t>(milliseconds, 0));
    return true;
}

void Terminal::Skip(std::int64_t milliseconds) {
    skipped_ += milliseconds;
    CatchUp();
}

void Terminal::CatchUp() {
    if (!busy_ || Now() < answerAt_) return;
    busy_ = false;
    ShowAnswer(pendingInputs_);
    pendingInputs_.clear();
    Updated(true, true);
}

void Terminal::Updated(bool presentationSpace, bool oia) {
    if (presentationSpace) ++updates_.screen;
    if (oia) ++updates_.oia;
}

std::uint8_t Terminal::AttributeByte(int offset) const {
    const Cell& cell = cells_[offset];
    return static_cast<std::uint8_t>(attribute::kBase |
                                     (cell.isProtected ? attribute::kProtected : 0) |
                                     (cell.modified ? attribute::kModified : 0));
}

std::string Terminal::Screen() const {
    std::string screen(cells_.size(), ' ');
    for (int i = 0; i < Size(); ++i) {
        if (!cells_[i].attribute) screen[i] = cells_[i].character;
    }
    return screen;
}

bool Terminal::IsProtected(int position) const {
    return position >= 1 && position <= Size() && ProtectedAt(position - 1);
}

bool Terminal::IsFieldAttribute(int position) const {
    return position >= 1 && position <= Size() && cells_[position - 1].attribute;
}

bool Terminal::Formatted() const {
    return std::any_of(cells_.begin(), cells_.end(), [](const Cell& c) { return c.attribute; });
}

int Terminal::AttributeOf(int offset) const {
    for (int step = 0; step < Size(); ++step) {
        int at = Wrap(offset - step);
        if (cells_[at].attribute) return at;
    }
    return -1;
}

bool Terminal::ProtectedAt(int offset) const {
    if (cells_[offset].attribute) return true;
    int attribute = AttributeOf(offset);
    return attribute >= 0 && cells_[attribute].isProtected;
}

int Terminal::FieldEnd(int offset) const {
    // A field runs up to the next attribute, wrapping from the last position to the first; an
    // unformatted screen is one field that ends with the screen.
    if (!Formatted()) return Size() - 1;
    for (int step = 1; step < Size(); ++step) {
        if (cells_[Wrap(offset + step)].attribute) return Wrap(offset + step - 1);
    }
    return Wrap(offset - 1);
}

void Terminal::MarkModified(int offset) {
    int attribute = AttributeOf(offset);
    if (attribute >= 0) cells_[attribute].modified = true;
}

std::vector<int> Terminal::InputFieldStarts() const {
    std::vector<int> starts;
    for (int i = 0; i < Size(); ++i) {
        if (!cells_[i].attribute || cells_[i].isProtected) continue;
        int first = Wrap(i + 1);
        if (!cells_[first].attribute)
            starts.push_back(first);  // a field of no positions is skipped
    }
    std::sort(starts.begin(), starts.end());
    return starts;
}

int Terminal::FirstInputField() const {
    std::vector<int> starts = InputFieldStarts();
    return starts.empty() ? 0 : starts.front();
}

bool Terminal::TypeOne(char character) {
    if (ProtectedAt(cursor_)) {
        locked_ = true;
        Updated(false, true);
        return false;
    }
    cells_[cursor_].character = character;
    MarkModified(cursor_);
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

bool Terminal::EraseToEndOfField() {
    if (ProtectedAt(cursor_)) {
        locked_ = true;
        Updated(false, true);
        return false;
    }
    MarkModified(cursor_);
    int end = FieldEnd(cursor_);
    for (int at = cursor_;; at = Wrap(at + 1)) {
        cells_[at].character = 0;
        if (at == end) break;
    }
    return true;
}

void Terminal::Tab() {
    std::vector<int> starts = InputFieldStarts();
    if (starts.empty()) {
        cursor_ = 0;
        return;
    }
    auto next = std::upper_bound(starts.begin(), starts.end(), Wrap(cursor_));
    cursor_ = next == starts.end() ? starts.front() : *next;
}

void Terminal::Backtab() {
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

void Terminal::Move(int delta) {
    cursor_ = Wrap(cursor_ + delta);
}

void Terminal::HostAnswers(const KeyToken& aid) {
    // The input-inhibited indicator goes on as the key is sent and off with the answer: the OIA
    // and the screen are both host updates.
    if (aid.key == Key::Enter) {
        std::vector<std::pair<std::string, std::string>> inputs = ReadInputs();
        for (const auto& [name, value] : inputs) {
            int halfSeconds = name == "Command" ? SlowCommand(value) : 0;
            if (halfSeconds == 0) continue;
            busy_ = true;
            answerAt_ = Now() + halfSeconds * kHalfSecond;
            pendingInputs_ = std::move(inputs);
            Updated(false, true);
            return;
        }
    }
    Updated(true, true);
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

void Terminal::ClearScreen() {
    std::fill(cells_.begin(), cells_.end(), Cell{});
    inputNames_.clear();
    cursor_ = 0;
}

void Terminal::Put(int row, int column, std::string_view text) {
    int at = Offset(row, column);
    for (char c : text) {
        if (at >= Size()) break;
        if (!cells_[at].attribute) cells_[at].character = c;
        ++at;
    }
}

void Terminal::AddField(int row, int column, bool isProtected) {
    Cell& cell = cells_[Offset(row, column)];
    cell.attribute = true;
    cell.isProtected = isProtected;
    cell.character = 0;
}

void Terminal::BlankProtectedText() {
    // Protected text the host writes fills its whole field with blanks; input fields keep nulls.
    // One pass, carrying the attribute in force from position to position: looking it up for
    // each position made every host answer cost millions of steps. The screen wraps, so the
    // last attribute governs the positions before the first one.
    int last = AttributeOf(Size() - 1);
    bool isProtected = last >= 0 && cells_[last].isProtected;
    for (int i = 0; i < Size(); ++i) {
        if (cells_[i].attribute) {
            isProtected = cells_[i].isProtected;
        } else if (isProtected) {
            cells_[i].character = ' ';
        }
    }
}

void Terminal::PutTitle() {
    Put(1, 2, "SIMHOST");
    // Centred, and the session's name at the right end of the title row.
    Put(1, (columns_ - 19) / 2 + 1, "SIMULATED 3270 HOST");
    Put(1, columns_ - 9, std::string("SESSION ") + name_);
}

void Terminal::ShowWelcome(std::string_view message) {
    ClearScreen();
    panel_ = Panel::Welcome;
    AddField(1, 1, true);
    AddField(9, 15, false);
    AddField(9, 24, true);
    AddField(10, 15, false);
    AddField(10, 24, true);
    AddField(rows_, 19, false);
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
    Put(rows_ - 2, 2, "ENTER=Send  PF1=Help  PF3=Start panel  PA1=Attention  CLEAR=Clear screen");
    Put(rows_, 6, "Command ===>");
    Put(MessageRow(), 2, message);
    cursor_ = FirstInputField();
}

void Terminal::ShowAnswer(const std::vector<std::pair<std::string, std::string>>& inputs) {
    bool fromClearedScreen = panel_ == Panel::Cleared;
    ClearScreen();
    panel_ = Panel::Answer;
    AddField(1, 1, true);
    // A rule under the title made of two attributes: the first starts a field of no positions.
    AddField(2, 1, true);
    AddField(2, 2, true);
    AddField(rows_, 19, false);
    inputNames_ = {"Command"};
    BlankProtectedText();
    PutTitle();
    Put(3, 22, "Input received by the simulated host");
    int row = 5;
    for (const auto& [name, value] : inputs) {
        if (row > rows_ - 4) break;
        std::string label = name;
        label.resize(10, ' ');
        std::string line = label + ": " + (value.empty() ? "(nothing typed)" : value);
        line.resize(std::min<std::size_t>(line.size(), static_cast<std::size_t>(columns_ - 2)));
        Put(row++, 3, line);
    }
    Put(rows_ - 2, 2, "ENTER=Send again  PF3=Start panel  CLEAR=Clear screen");
    std::string message;
    if (fromClearedScreen) {
        message = "ENTER received: the host read the cleared screen.";
    } else {
        message = "ENTER received: the host read " + std::to_string(inputs.size()) +
                  (inputs.size() == 1 ? " input field." : " input fields.");
    }
    Put(MessageRow(), 2, message);
    Put(rows_, 6, "Command ===>");
    cursor_ = FirstInputField();
}

void Terminal::ShowMessage(std::string_view message) {
    // The host rewrites the message line of the screen shown; on a cleared screen it lands
    // among the nulls like any text the host sends.
    for (int column = 2; column <= columns_; ++column) {
        Cell& cell = cells_[Offset(MessageRow(), column)];
        if (!cell.attribute) cell.character = ' ';
    }
    Put(MessageRow(), 2, message.substr(0, columns_ - 1));
    cursor_ = FirstInputField();
}

std::vector<std::pair<std::string, std::string>> Terminal::ReadInputs() const {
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
