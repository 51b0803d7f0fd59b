// The host of a library's width, and a library named for what it is when none fits.
#include "host/HostChoice.h"

#include <cstdio>

namespace host {

namespace {

// A library for another processor, with its article: "an ARM64 library".
std::string ForeignLibrary(std::uint16_t machine) {
    // The three 32-bit ARM machine values share one text, and a value with no case is shown by its
    // number, so the result is never empty.
    switch (machine) {
        case hllapi::machine::kArm64:
            return "an ARM64 library";
        case hllapi::machine::kArmNt:
        case hllapi::machine::kArm:
        case hllapi::machine::kThumb:
            return "an ARM (32-bit) library";
        case hllapi::machine::kIa64:
            return "an Itanium library";
        default: {
            // A 16-bit value needs at most four hex digits, so with the terminator it fills 5 of
            // the 8 bytes.
            char number[8];
            std::snprintf(number, sizeof number, "%04X", static_cast<unsigned>(machine));
            return std::string("a library for machine type 0x") + number;
        }
    }
}

}  // namespace

// The plain name stands for the caller's own width, not for a fixed one: a 64-bit caller gets
// hllapi-host.exe for a 64-bit library and hllapi-host32.exe for a 32-bit one.
std::string HostProgramFor(int libraryBits, int ownBits) {
    if (libraryBits == ownBits) return "hllapi-host.exe";
    return "hllapi-host" + std::to_string(libraryBits) + ".exe";
}

HostChoice ChooseHost(const hllapi::ImageHeader& header, int ownBits) {
    HostChoice choice;
    choice.bits = hllapi::ImageBits(header);
    // From here exactly one of host and failure is filled: a known width gives a host name and
    // returns, and a width of 0 goes on to the reason.
    if (choice.bits != 0) {
        choice.host = HostProgramFor(choice.bits, ownBits);
        return choice;
    }
    // There is no default, as each ImageKind has its case; a new kind without one would return
    // with both host and failure empty. The texts have no subject, so they need the library's name
    // in front.
    switch (header.kind) {
        // A Windows image gets here only when its processor is neither x86 nor x64, so the machine
        // field is what explains the refusal.
        case hllapi::ImageKind::Windows:
            choice.failure = "is " + ForeignLibrary(header.machine) +
                             "; hllapi-run has hosts for x86 (32-bit) and x64 (64-bit) libraries";
            break;
        case hllapi::ImageKind::Empty:
            choice.failure = "is not a Windows library (the file is empty)";
            break;
        case hllapi::ImageKind::NotAProgram:
            choice.failure = "is not a Windows library (it has no program header)";
            break;
        case hllapi::ImageKind::Truncated:
            choice.failure = "is not a Windows library (the file ends inside its headers)";
            break;
        case hllapi::ImageKind::Dos:
            choice.failure = "is a DOS program, not a Windows library";
            break;
        case hllapi::ImageKind::Windows16:
            choice.failure = "is a 16-bit Windows library, which no host loads";
            break;
        case hllapi::ImageKind::OtherFormat:
            choice.failure = "is an OS/2 program or a device driver, not a Windows library";
            break;
    }
    return choice;
}

// Only words the message and looks for no file itself; bits and host are meant to be a matching
// pair, such as 32 and hllapi-host32.exe.
std::string MissingHostText(const std::string& library, int bits, const std::string& host,
                            const std::string& folder) {
    return "library " + library + " is " + std::to_string(bits) + "-bit, and its host " + host +
           " is missing from " + folder;
}

}  // namespace host
