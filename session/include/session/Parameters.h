// The session parameters of Set Session Parameters that change what the functions do, and the
// option string that sets them.
#pragma once

#include <cstdint>
#include <string_view>

namespace session {

struct Parameters {
    bool endOfText = false;       // STREOT: strings end at eot, the length is not used
    char eot = '\0';              // EOT=c
    bool searchFrom = false;      // SRCHFROM: from the position on (or back to it)
    bool searchBackward = false;  // SRCHBKWD
    bool attributes = false;      // ATTRB: attribute bytes as they are, not as blanks
    enum class Wait : std::uint8_t { Timed, Long, None } wait = Wait::Timed;  // TWAIT LWAIT NWAIT
    bool interruptiblePause = false;  // IPAUSE: a host update ends a Pause
    bool operator==(const Parameters&) const = default;
};

struct ParameterCount {
    int valid = 0;  // options that were understood and set
    bool anyInvalid = false;
};

// Sets the options of text, separated by blanks or commas, in any case: STRLEN STREOT, EOT=c (the
// one byte after the =, a comma too but not a blank), SRCHALL SRCHFROM, SRCHFRWD SRCHBKWD,
// NOATTRB ATTRB, TWAIT LWAIT NWAIT (or NOWAIT), FPAUSE IPAUSE. Later options override earlier
// ones; one that is not valid is skipped and counted as such.
ParameterCount ApplyParameters(std::string_view text, Parameters& parameters);

}  // namespace session
