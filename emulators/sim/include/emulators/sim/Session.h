// The simulated session library: one simulated terminal (emulators/sim/Terminal.h) for each
// standard 3270 model, under the session engine, which answers every WinHLLAPI function of the
// function table (session/Engine.h says how). No platform code: the DLL in SimWhllapi_win.cpp
// hands each call to one process-wide Session.
//
// Sessions A (24 x 80, model 2), B (32 x 80, model 3), C (43 x 80, model 4) and D (27 x 132,
// model 5), each its own screen and host; every other letter is no session. Their long name is
// "SIMHOST "; the screen holds nulls, so zero bytes are text and Copy String writes any byte; the
// cursor moves while an operator error locks the keyboard.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "emulators/sim/Terminal.h"
#include "hllapi/Dispatch.h"
#include "session/Engine.h"

namespace sim {

// Session A, the one callers and tests watch unless they name another.
constexpr int kRows = 24;
constexpr int kColumns = 80;
constexpr int kScreenSize = kRows * kColumns;  // positions 1-1920

// Positions on session A's welcome screen that callers and tests rely on.
namespace welcome {
constexpr int kUseridField = 656;    // row 9, column 16, 8 positions; the cursor starts here
constexpr int kAccountField = 736;   // row 10, column 16, 8 positions
constexpr int kCommandField = 1860;  // row 24, column 20 to the end of the row
constexpr int kFieldLength = 8;      // of the userid and account fields
constexpr int kMessageRow = 23;
}  // namespace welcome

// The sessions' long name, as Query Sessions and Query Session Status give it.
inline constexpr std::string_view kLongName = "SIMHOST ";

// The screen holds nulls, so zero bytes are text and any byte can be written; the cursor moves
// while an operator error locks the keyboard.
inline constexpr session::Traits kTraits{kLongName, true, true, true};

using Parameters = session::Parameters;

class Session final : public hllapi::Library, public session::Terminals {
  public:
    explicit Session(Clock clock = SteadyMilliseconds);

    // The entry point: the four WinHLLAPI arguments as passed, any of them possibly null.
    // Returns the return code, which it also stores through position when that is not null.
    std::int32_t Call(std::int32_t* function, char* data, std::int32_t* length,
                      std::int32_t* position);

    bool Connected() const override { return engine_.Connected(); }
    bool Answers(std::int32_t function) const override { return session::Engine::Answers(function); }
    std::int32_t Answer(const hllapi::Call& call) override;

    const session::Traits& Library() const override;
    std::string_view Names() const override { return "ABCD"; }
    session::Terminal* Find(char name) override;

    // One session's terminal; null for a letter that is none.
    const Terminal* SessionNamed(char name) const;

    // What a test or a viewer may look at: the session connected, or A when none is.
    const Terminal& Watched() const;
    bool KeyboardLocked() const { return Watched().KeyboardLocked(); }
    bool HostBusy() const { return Watched().HostBusy(); }
    int Cursor() const { return Watched().Cursor(); }
    Panel CurrentPanel() const { return Watched().CurrentPanel(); }
    std::string Screen() const { return Watched().Screen(); }
    std::string Row(int row) const;  // columns bytes of row 1 to rows, as Copy PS gives them
    bool IsProtected(int position) const { return Watched().IsProtected(position); }
    bool IsFieldAttribute(int position) const { return Watched().IsFieldAttribute(position); }
    std::string Oia() const;  // the bytes Copy OIA gives
    const Parameters& SessionParameters() const { return engine_.SessionParameters(); }
    bool Notifying() const { return engine_.Notifying(); }

  private:
    std::array<Terminal, 4> terminals_;
    session::Engine engine_;
};

}  // namespace sim
