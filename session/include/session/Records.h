// The fixed records some functions write: the OIA image of Copy OIA, Query System's record, one
// session of Query Sessions and Query Session Status's record.
#pragma once

#include <string>
#include <string_view>

#include "session/Terminal.h"

namespace session {

// kOiaBytes: the format byte 1, an 80-column image in plain characters ("4" online, the
// session in column 7, "X SYSTEM" or "X PROT" from column 9, the cursor as rrr/ccc in columns
// 74-80) and the group bytes, bit 0 the high bit: group 1 0x14 (the LU-LU session owns the
// screen, subsystem ready), group 2 0x10 (alphanumeric), group 8 byte 3 0x08 (an operator
// error), byte 4 0x20 (waiting for the host); the rest zero.
std::string OiaRecord(char session, const State& state);

// kQuerySystemBytes: WinHLLAPI 1.1, product version 1.0, reserved bytes zero.
std::string SystemRecord();

// kSessionRecordBytes: the short name, the long name, "H" (a host session) and the positions as
// a 16-bit number, low byte first.
std::string SessionRecord(char session, std::string_view longName, int positions);

// kSessionStatusBytes: the short and long name, "D" (a display), 0x80 for extended attributes,
// the rows, columns and host code page as 16-bit numbers low byte first, 0.
std::string StatusRecord(char session, std::string_view longName, const Description& description);

}  // namespace session
