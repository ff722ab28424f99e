// Process entry of the engine: options, the game folder, the random seed, the main loop.
#include "CommandLine.h"
#include "EngineHooks.h"
#include "GameHooksState.h"
#include "OptionsModel.h"
#include "Settings.h"
#include "audio/Mixer.h"
#include "common/FileSizeSignal.h"
#include "common/GameFolder.h"
#include "common/HelpHint.h"
#include "common/InstalledWorld.h"
#include "common/UserFolders.h"
#include "editor/Editor.h"
#include "game/Controls.h"
#include "game/Flow.h"
#include "game/GameLight.h"
#include "game/GameSound.h"
#include "game/OptionsScreen.h"
#include "game/SaveGame.h"
#include "game/Startup.h"
#include "geometry/MeshDrawing.h"
#include "map/SceneIdentity.h"
#include "objects/Objects.h"
#include "platform/Window.h"
#include "render/GLState.h"
#include "shell/Shell.h"
#include "textures/TextureRegistry.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <unistd.h>

namespace {
std::string FromStartFolder(const std::string& file) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    return error ? file : absolute.string();
}
} // namespace

int main(int argc, char** argv) {
    // Under a file-size limit a write fails with "File too large" and is reported, never a
    // silent death.
    IgnoreFileSizeSignal();
    CommandLine options;
    std::string error;
    if (!ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "drask: %s\n%s", error.c_str(),
                     options.ScriptFault ? "" : HelpHint("drask").c_str());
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
    // Read before the game folder is entered, so a relative --config means the caller's folder.
    // Bad values are warnings: the engine starts with the defaults in their place.
    Settings settings;
    const bool ownFile = !options.ConfigFile.empty();
    const std::string settingsFile = ownFile ? options.ConfigFile : DefaultSettingsFile();
    std::vector<std::string> warnings;
    if (!settingsFile.empty()) warnings = ApplySettingsFile(settingsFile, !ownFile, settings);
    // A recording replays with the input settings it was played with; --set still goes over them.
    const RecordingHeader replayed = ReadRecordingHeader(options.ScriptText);
    if (replayed.IsRecording)
        for (const std::string& warning : ApplySettingsText(AssignmentsAsSettingsText(replayed.Settings),
                                                            options.ScriptFile + " (its settings)", settings))
            warnings.push_back(warning);
    for (const std::string& assignment : options.SetOverrides)
        if (std::string warning = ApplySetting(assignment, settings); !warning.empty())
            warnings.push_back(warning);
    for (const std::string& warning : warnings)
        std::fprintf(stderr, "drask: warning: %s\n", warning.c_str());
    // The options screen shows these settings and changes them in place; a value the recording or
    // --set gave is not the player's file's, and is written only once the player changes it.
    std::vector<SettingOrigin> origins;
    if (replayed.IsRecording) origins = SettingOrigins(replayed.Settings, "from the recording");
    for (const SettingOrigin& origin : SettingOrigins(options.SetOverrides, "from --set"))
        origins.push_back(origin);
    SettingsOptions optionsModel(settings, settingsFile, origins);
    options.Platform.Video.Scale = settings.Video.Scale;
    options.Platform.Video.Fullscreen = settings.Video.Fullscreen;
    options.Platform.Video.Vsync = settings.Video.Vsync;
    options.Platform.Video.Display =
        settings.Video.Display == DisplayAtOrigin ? Platform::OriginDisplay : settings.Video.Display;
    Engine().Mouse = settings.Mouse;
    SetTextureCompressionMode(settings.Video.TextureCompression);
    MeshDrawing().DrawLess = settings.Video.DrawLess;
    GameLight().Wanted = settings.Video.Lightmaps;
    // Controls: the keys as bound, the pads, the field of view.
    Controls().Keys = settings.Keys;
    Controls().Pad = settings.Pad;
    SetFieldOfView(settings.Video.FieldOfView);
    options.Platform.ControllerDatabase = ControllerDatabaseFile();

    // Output files are named from the folder drask was started in, not from the game folder:
    // the trace is opened and screenshot names made absolute before --data changes folder.
    AutomationState& automation = Automation();
    bool outputFailed = false; // reported when it happens; the run goes on and ends with status 1
    if (!options.TraceFile.empty() && !automation.Trace.Open(options.TraceFile, error)) {
        std::fprintf(stderr, "drask: %s\n", error.c_str());
        outputFailed = true;
    }
    for (Platform::Screenshot& shot : options.Platform.Screenshots)
        shot.File = FromStartFolder(shot.File);
    if (!options.SoundCapture.empty()) options.SoundCapture = FromStartFolder(options.SoundCapture);
    if (!options.RecordFile.empty()) options.RecordFile = FromStartFolder(options.RecordFile);
    // An installed engine started anywhere that holds no game plays the demo world it carries; a
    // build that is not installed carries none and reports the missing game as always.
    if (options.DataDir.empty() && !WorkingFolderIsGameFolder()) options.DataDir = InstalledDemoWorld();
    if (!options.DataDir.empty() && chdir(options.DataDir.c_str()) != 0) {
        std::fprintf(stderr, "drask: cannot enter the game folder \"%s\"\n", options.DataDir.c_str());
        return 2;
    }
    // The save belongs to the game folder, which is the working directory from here on.
    if (const std::string saves = SavesFolder(); !options.NoSaves && !saves.empty()) EnableSaves(saves);
    SetFileWatch(settings.Editor.Watch || options.Watch);
    SetUndoMegabytes(settings.Editor.UndoMegabytes);
    // The scene's identity as saves compute it: a recording names the scene it was played in.
    if (replayed.IsRecording || !options.RecordFile.empty()) {
        const std::string scene = SceneIdentity(ObjectListBase, MapBase);
        if (replayed.IsRecording && replayed.Scene != scene)
            std::fprintf(stderr,
                         "drask: warning: the scene has changed since %s was recorded; the replay may "
                         "take another path\n",
                         options.ScriptFile.c_str());
        if (!options.RecordFile.empty()) {
            const std::string header =
                RecordingHeaderText(DRASK_VERSION, scene, InputSettingAssignments(settings));
            if (automation.Recording.Open(options.RecordFile, header, error))
                Platform::SetMessageObserver(RecordMessage);
            else {
                std::fprintf(stderr, "drask: %s\n", error.c_str());
                outputFailed = true;
            }
        }
    }
    automation.Checks.Start(options.Platform.Script);
    Platform::Configure(options.Platform);
    SeedModelNames(static_cast<std::uint32_t>(std::time(nullptr)));
    SetEngineHooks(GameHooks());
    // Sound never stops a start: without a device the game is silent after one warning. A
    // capture renders even with sound off, so its length still follows the frames.
    const bool soundWanted = settings.Audio.Enabled && !options.NoSound;
    std::string soundWarning;
    if (soundWanted || !options.SoundCapture.empty()) {
        if (!OpenMixer(settings.Audio, options.SoundCapture, soundWarning))
            std::fprintf(stderr, "drask: warning: %s\n", soundWarning.c_str());
        StartGameSound(soundWanted && MixerOpen());
    }
    SetOptionsModel(&optionsModel);
    const bool opened = RunMainLoop();
    SetOptionsModel(nullptr);
    CloseMixer();
    if (CaptureFailed(error)) {
        if (error != soundWarning) std::fprintf(stderr, "drask: %s\n", error.c_str());
        outputFailed = true;
    }
    Platform::SetMessageObserver(nullptr);
    // A bake still running is not waited for: what it would write is thrown away.
    ResetGameLight();
    automation.Recording.Close();
    if (!automation.Recording.WriteError().empty()) {
        if (!automation.RecordingFailureShown)
            std::fprintf(stderr, "drask: %s\n", automation.Recording.WriteError().c_str());
        outputFailed = true;
    }
    // A replay cut short before one of its checks was never shown to agree.
    if (const std::string unreached = automation.Checks.Unreached();
        !unreached.empty() && automation.Divergence.empty()) {
        automation.Divergence = unreached;
        std::fprintf(stderr, "drask: %s\n", unreached.c_str());
    }
    if (options.Strict && !automation.Divergence.empty()) outputFailed = true;
    automation.Trace.Close();
    if (!automation.Trace.WriteError().empty()) {
        std::fprintf(stderr, "drask: %s\n", automation.Trace.WriteError().c_str());
        outputFailed = true;
    }
    if (Platform::FailedScreenshots() != 0) outputFailed = true;
    if (options.TimeDemo && automation.Started) {
        const double seconds =
            Platform::PresentedFrames() == 0
                ? 0.0
                : std::chrono::duration<double>(automation.LastPresented - automation.FirstFrame).count();
        std::printf("%s\n", TimeDemoText(Platform::PresentedFrames(), seconds).c_str());
    }
    // A window that never opened, or a texture list that could not be read, is a failed start;
    // a trace, recording or screenshot asked for and not written is a failed run, and so is a
    // replay that left its recording's path under --strict.
    return opened && !Engine().StartupFailed && !outputFailed ? 0 : 1;
}
