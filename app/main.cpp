// Process entry of the engine: options, the game folder, the random seed, the main loop.
#include "CommandLine.h"
#include "EngineHooks.h"
#include "GameHooksState.h"
#include "game/Startup.h"
#include "objects/Objects.h"
#include "shell/Shell.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

int main(int argc, char** argv) {
    CommandLine options;
    std::string error;
    if (!ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "drask: %s\n%s", error.c_str(), UsageText().c_str());
        return 2;
    }
    if (options.Help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (options.Version) {
        std::printf("%s\n", EngineTitle);
        return 0;
    }
    // Opened before the game folder is entered, so a relative name means the caller's folder.
    AutomationState& automation = Automation();
    if (!options.TraceFile.empty() && !automation.Trace.Open(options.TraceFile, error)) {
        std::fprintf(stderr, "drask: %s\n", error.c_str());
        return 2;
    }
    if (!options.DataDir.empty() && chdir(options.DataDir.c_str()) != 0) {
        std::fprintf(stderr, "drask: cannot enter the game folder \"%s\"\n", options.DataDir.c_str());
        return 2;
    }
    Platform::Configure(options.Platform);
    SeedModelNames(static_cast<std::uint32_t>(std::time(nullptr)));
    SetEngineHooks(GameHooks());
    const bool opened = RunMainLoop();
    automation.Trace.Close();
    if (options.TimeDemo && automation.Started) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - automation.FirstFrame).count();
        std::printf("%s\n", TimeDemoText(Platform::PresentedFrames(), seconds).c_str());
    }
    // A window that never opened, or a texture list that could not be read, is a failed start.
    return opened && !Engine().StartupFailed ? 0 : 1;
}
