// Building the fixed records byte by byte.
#include "session/Records.h"

#include <cstdint>

#include "hllapi/Functions.h"

namespace session {

namespace {

// Overwrites two bytes in place, so the record must already reach past at + 1. Only the low 16
// bits survive: 1920 (0x0780) is stored as 0x80 0x07, while 65536 would come out as 0.
void PutWord(std::string& record, std::size_t at, int value) {
    // Binary numbers go out as the caller's 16-bit word: low byte first.
    const auto word = static_cast<std::uint16_t>(value);
    record[at] = static_cast<char>(word & 0xFF);
    record[at + 1] = static_cast<char>(word >> 8);
}

// Three digits, or more for a number that needs them, so no screen makes the image overflow.
std::string ThreeDigits(int n) {
    std::string digits = std::to_string(n);
    // The size test keeps the unsigned subtraction from wrapping on longer numbers: 7 becomes
    // "007", 1234 stays as it is.
    return std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits;
}

// Replaces exactly eight bytes after the short name, cutting a longer name and padding a shorter
// one with blanks, so the record keeps its size and the callers' fixed offsets stay right.
void PutName(std::string& record, char session, std::string_view longName) {
    record[0] = session;
    record.replace(1, 8, std::string(longName.substr(0, 8)) +
                             std::string(8 - std::min<std::size_t>(longName.size(), 8), ' '));
}

}  // namespace

std::string OiaRecord(char session, const State& state) {
    constexpr std::size_t kColumns = 80;
    std::string oia(hllapi::kOiaBytes, '\0');
    oia[0] = 1;  // a 3270 OIA
    std::string image(kColumns, ' ');
    image[0] = '4';
    image[6] = session;
    const std::string_view inhibited = state.keyboard == Keyboard::Busy            ? "X SYSTEM"
                                       : state.keyboard == Keyboard::OperatorError ? "X PROT"
                                                                                   : "";
    image.replace(8, inhibited.size(), inhibited);
    // Avoids dividing by zero below when the state has no columns.
    const int columns = state.columns > 0 ? state.columns : 1;
    // The cursor counts from 0, the display from 1: with 80 columns, cursor 81 shows as "002/002".
    const std::string cursor =
        ThreeDigits(state.cursor / columns + 1) + "/" + ThreeDigits(state.cursor % columns + 1);
    // Aligned to the right edge, so a longer number grows leftwards and the image stays 80 bytes,
    // leaving the group bytes from 81 on in place.
    image.replace(kColumns - cursor.size(), cursor.size(), cursor);
    oia.replace(1, kColumns, image);
    oia[81] = 0x14;
    oia[82] = 0x10;
    if (state.keyboard == Keyboard::OperatorError) oia[90] = 0x08;
    if (state.keyboard == Keyboard::Busy) oia[91] = 0x20;
    return oia;
}

std::string SystemRecord() {
    std::string system(hllapi::kQuerySystemBytes, '\0');
    system.replace(0, 3, "111");
    system.replace(3, 6, "000000");
    system[12] = 'U';
    system[13] = 'E';
    system.replace(14, 4, "0100");
    return system;
}

std::string SessionRecord(char session, std::string_view longName, int positions) {
    std::string record(hllapi::kSessionRecordBytes, '\0');
    PutName(record, session, longName);
    record[9] = 'H';
    PutWord(record, 10, positions);
    return record;
}

std::string StatusRecord(char session, std::string_view longName, const Description& description) {
    std::string record(hllapi::kSessionStatusBytes, '\0');
    PutName(record, session, longName);
    record[9] = 'D';
    record[10] = static_cast<char>(description.extendedAttributes ? 0x80 : 0);
    // The words start at odd offsets, which works because PutWord stores single bytes.
    PutWord(record, 11, description.rows);
    PutWord(record, 13, description.columns);
    PutWord(record, 15, description.codePage);
    return record;
}

}  // namespace session
