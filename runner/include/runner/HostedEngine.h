// The script engine of a run over a library host of its own, as every mode of hllapi-run holds
// it: the host started through the system, the engine built over it, and both started afresh
// once a call has ended the host. Portable.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/CodePage.h"
#include "runner/Options.h"
#include "runner/Run.h"
#include "script/CallPort.h"
#include "script/Engine.h"
#include "script/Mask.h"
#include "script/Script.h"

namespace runner {

class HostedEngine {
  public:
    // What each engine is built with besides its host.
    struct Settings {
        std::string library;  // as RunnerSystem::StartHost takes it
        std::int32_t timeoutMs = kDefaultTimeoutMs;
        script::EngineOptions engine;
        const script::Masker* masker = nullptr;  // outlives this; null: nothing is masked
    };

    HostedEngine(RunnerSystem& system, script::Clock& clock, const platform::CodePage& codePage,
                 Settings settings);

    // A fresh host and an engine over it in place of any before; false, with failure in one
    // line naming the file tried and nothing left running, when the host could not be started.
    bool Start(std::string& failure);
    // The same over a host started already: the one that proved the library loads.
    void Start(std::unique_ptr<script::CallPort> port);
    // A fresh host for the engine to go on with (Engine::Restart), in place of the one a call
    // ended; null, with failure, and the ended one kept, when it could not be started.
    script::CallPort* FreshPort(std::string& failure);

    bool Running() const { return engine_ != nullptr; }
    // While it runs: the host and the engine over it.
    script::CallPort& Port() { return *port_; }
    script::Engine& Engine() { return *engine_; }

    // Runs one statement on the engine, which must be running.
    script::StatementResult Run(const script::Statement& statement) { return engine_->Run(statement); }
    // Ends host and engine when a call has ended the host, so that the next Start begins
    // afresh; whether it did.
    bool StopIfEnded();
    void Stop();

  private:
    void BuildEngine();

    RunnerSystem& system_;
    script::Clock& clock_;
    const platform::CodePage& codePage_;
    Settings settings_;
    std::unique_ptr<script::CallPort> port_;
    std::unique_ptr<script::Engine> engine_;
};

}  // namespace runner
