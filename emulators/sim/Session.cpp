// The simulated session library: its four terminals and the engine over them.
#include "emulators/sim/Session.h"

#include "session/Records.h"

namespace sim {

Session::Session(Clock clock)
    : terminals_{Terminal('A', 24, 80, clock), Terminal('B', 32, 80, clock),
                 Terminal('C', 43, 80, clock), Terminal('D', 27, 132, clock)} {}

std::int32_t Session::Call(std::int32_t* function, char* data, std::int32_t* length,
                           std::int32_t* position) {
    return hllapi::Dispatch(*this, function, data, length, position);
}

std::int32_t Session::Answer(const hllapi::Call& call) {
    // A slow host whose time has come has answered by the time the next call looks.
    for (Terminal& terminal : terminals_) terminal.CatchUp();
    return engine_.Answer(call, *this);
}

const session::Traits& Session::Library() const {
    return kTraits;
}

session::Terminal* Session::Find(char name) {
    const std::size_t at = static_cast<std::size_t>(static_cast<unsigned char>(name) - 'A');
    return at < terminals_.size() ? &terminals_[at] : nullptr;
}

const Terminal* Session::SessionNamed(char name) const {
    const std::size_t at = static_cast<std::size_t>(static_cast<unsigned char>(name) - 'A');
    return at < terminals_.size() ? &terminals_[at] : nullptr;
}

const Terminal& Session::Watched() const {
    const Terminal* connected = SessionNamed(engine_.ConnectedSession());
    return connected ? *connected : terminals_[0];
}

std::string Session::Row(int row) const {
    const Terminal& terminal = Watched();
    if (row < 1 || row > terminal.Rows()) return {};
    return terminal.Screen().substr(static_cast<std::size_t>((row - 1) * terminal.Columns()),
                                    static_cast<std::size_t>(terminal.Columns()));
}

std::string Session::Oia() const {
    return session::OiaRecord(Watched().Name(), Watched().Last());
}

}  // namespace sim
