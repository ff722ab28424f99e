// The layer's one state and the options the process configures it with.
#include "platform/PlatformState.h"

namespace Platform {
namespace {
PlatformState Data;
} // namespace

PlatformState& State() {
    return Data;
}

void Configure(const Options& options) {
    Data.Settings = options;
    Data.NextScriptEvent = 0;
    Data.ScriptQueuedFor = 0;
    Data.ScriptLookDue = false;
    for (bool& held : Data.ScriptKeysHeld)
        held = false;
    if (options.NoDialogs) Data.DialogsSuppressed = true;
}

const Options& CurrentOptions() {
    return Data.Settings;
}

} // namespace Platform
