// Which host runs a library: the one of the library's own width, chosen from its header before
// any host starts, and the words for a library that no host can run.
#pragma once

#include <string>

#include "hllapi/PeHeader.h"

namespace host {

// The host program for libraries of that width, beside a runner of ownBits: hllapi-host.exe for
// the runner's own width, hllapi-host32.exe or hllapi-host64.exe for the other.
std::string HostProgramFor(int libraryBits, int ownBits);

struct HostChoice {
    int bits = 0;         // 32 or 64; 0 when no host runs the library
    std::string host;     // the host program's file name
    std::string failure;  // no host: what the library is, to follow its name ("is an ARM64 ...")
};

HostChoice ChooseHost(const hllapi::ImageHeader& header, int ownBits);

// The line for a library whose host program is not in folder.
std::string MissingHostText(const std::string& library, int bits, const std::string& host,
                            const std::string& folder);

}  // namespace host
