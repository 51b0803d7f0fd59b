// The hosted engine: the one place the runner's modes start a library host and build an engine
// over it, so a restart after a crash or a timeout is the same in each of them.
#include "runner/HostedEngine.h"

#include <utility>

namespace runner {

HostedEngine::HostedEngine(RunnerSystem& system, script::Clock& clock, const platform::CodePage& codePage,
                           Settings settings)
    : system_(system), clock_(clock), codePage_(codePage), settings_(std::move(settings)) {}

bool HostedEngine::Start(std::string& failure) {
    std::unique_ptr<script::CallPort> port = system_.StartHost(settings_.library, failure);
    if (!port) {
        Stop();
        return false;
    }
    Start(std::move(port));
    return true;
}

void HostedEngine::Start(std::unique_ptr<script::CallPort> port) {
    // The new host starts before the old one goes, as it did when each mode held its own.
    engine_.reset();
    port_ = std::move(port);
    BuildEngine();
}

script::CallPort* HostedEngine::FreshPort(std::string& failure) {
    std::unique_ptr<script::CallPort> fresh = system_.StartHost(settings_.library, failure);
    if (!fresh) return nullptr;
    port_ = std::move(fresh);
    return port_.get();
}

bool HostedEngine::StopIfEnded() {
    if (!engine_ || engine_->EndedAtLine() == 0) return false;
    Stop();
    return true;
}

void HostedEngine::Stop() {
    engine_.reset();
    port_.reset();
}

void HostedEngine::BuildEngine() {
    engine_ = std::make_unique<script::Engine>(*port_, clock_, codePage_, settings_.timeoutMs, settings_.engine);
    if (settings_.masker != nullptr) engine_->SetMasker(settings_.masker);
}

}  // namespace runner
