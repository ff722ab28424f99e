// Option parsing; the script file is read and checked here so a bad line stops the run early.
#include "CommandLine.h"

#include "Recording.h"
#include "Settings.h"
#include "common/Files.h"
#include "common/UserFolders.h"

#include <algorithm>
#include <charconv>

namespace {
// Accepts text only when all of it is one decimal number that fits 32 bits and is at least min.
// from_chars skips no blanks, stops at the first character that is not a digit and reports
// overflow through ec, so "12x" fails because ptr stops short of end. A number below min is
// refused after it has been stored, so value counts only when the result is true.
bool ParseCount(const std::string& text, std::uint32_t min, std::uint32_t& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc() && ptr == end && value >= min;
}
} // namespace

// Neighbouring literals are joined by the compiler, and the calls between them splice in the paths
// and the settings list at run time. Nothing ties this text to ParseCommandLine: an option added
// there needs its line here by hand.
std::string UsageText() {
    return "Usage: drask [options]\n"
           "  --help                   show this text\n"
           "  --version                show the version\n"
           "  --data DIR               use DIR as the game folder (default: the working directory;\n"
           "                           an installed drask plays its demo world where that holds no game)\n"
           "  --no-dialogs             report errors on standard error only, never in a dialog\n"
           "  --script FILE            feed timed input events from FILE (lines: FRAME EVENT [ARGS])\n"
           "  --fixed-frame-time MS    advance the clock by MS per rendered frame\n"
           "  --frames N               quit after frame N\n"
           "  --screenshot N:FILE.png  write frame N as PNG (repeatable); 800 x 600 at the default\n"
           "                           scale, otherwise the whole window at its size\n"
           "  --record FILE            write the play down as a script that --script replays\n"
           "  --strict                 end with status 1 when a replay differs from its recording\n"
           "  --trace FILE             write per-frame camera state as CSV\n"
           "  --timedemo               print frames, seconds and frames per second on exit\n"
           "  --config FILE            read settings from FILE instead of " +
           SettingsFileShown() +
           "\n"
           "  --set SECTION.KEY=VALUE  override one setting after the file (repeatable)\n"
           "  --no-saves               Save and Load neither write nor read saved games\n"
           "  --no-sound               play no sound and open no audio device\n"
           "  --watch                  reload the scene when another program changes its files\n"
           "  --sound-capture FILE.wav write the mix to FILE.wav, each frame's time of it after\n"
           "                           the frame, instead of playing it\n"
           "\n"
           "Settings (KEY = DEFAULT, then the values taken):\n" +
           SettingsHelpText() +
           "\n"
           "Keys: F12 saves a screenshot into " +
           ScreenshotsFolderShown() +
           ", Alt+Enter toggles\n"
           "full screen; neither it nor Return (which presses the menu's highlight) can be bound.\n"
           "Saves go into " +
           SavesFolderShown() +
           ".\n"
           "Gamepads: the left stick walks, the right stick looks, A jumps, a shoulder runs, Start\n"
           "pauses; more pad models can be mapped in " +
           ControllerDatabaseFileShown() + ".\n";
}

// Walks args once from left to right and stops at the first refusal, so out then already holds the
// options before it. A repeated --data or --config keeps its last value, while --set and
// --screenshot collect theirs. args[0] is read as an option, so the list must come without the
// program's name.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next argument whatever it looks like: "--record --strict" names the recording
        // "--strict" and leaves Strict off.
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) {
                error = "option " + arg + " needs a value";
                return false;
            }
            // Moving i makes the loop pass over the value. arg is a reference to the option's own
            // element, so later messages could still name the option.
            into = args[++i];
            return true;
        };
        std::string text;
        // Help does not end the walk: a bad option after it still makes the call return false,
        // with Help already set.
        if (arg == "--help" || arg == "-h") {
            out.Help = true;
        } else if (arg == "--version") {
            out.Version = true;
        } else if (arg == "--no-dialogs") {
            out.Platform.NoDialogs = true;
        } else if (arg == "--timedemo") {
            out.TimeDemo = true;
        } else if (arg == "--no-saves") {
            out.NoSaves = true;
        } else if (arg == "--watch") {
            out.Watch = true;
        } else if (arg == "--no-sound") {
            out.NoSound = true;
        } else if (arg == "--sound-capture") {
            if (!value(out.SoundCapture)) return false;
        } else if (arg == "--config") {
            if (!value(out.ConfigFile)) return false;
        } else if (arg == "--set") {
            if (!value(text)) return false;
            // Kept as typed, without a check of its form, and in the order given.
            out.SetOverrides.push_back(text);
        } else if (arg == "--data") {
            if (!value(out.DataDir)) return false;
        } else if (arg == "--record") {
            if (!value(out.RecordFile)) return false;
        } else if (arg == "--strict") {
            out.Strict = true;
        } else if (arg == "--trace") {
            if (!value(out.TraceFile)) return false;
        } else if (arg == "--fixed-frame-time") {
            if (!value(text)) return false;
            // A fraction is refused as well: for "16.6" the parse stops at the point with
            // characters left over.
            if (!ParseCount(text, 1, out.Platform.FixedFrameTime)) {
                error = "--fixed-frame-time expects whole milliseconds from 1, found \"" + text + "\"";
                return false;
            }
        } else if (arg == "--frames") {
            if (!value(text)) return false;
            if (!ParseCount(text, 1, out.Platform.QuitAfterFrame)) {
                error = "--frames expects a frame count from 1, found \"" + text + "\"";
                return false;
            }
        } else if (arg == "--screenshot") {
            if (!value(text)) return false;
            // The first colon splits, so the file name may hold more of them: "5:C:/shots/a.png"
            // gives frame 5 and "C:/shots/a.png".
            const auto colon = text.find(':');
            Platform::Screenshot shot;
            // A missing colon is tested first because the other two tests need a real position.
            // "5:" fails for its empty file name, and ":a.png" fails in ParseCount, which refuses
            // the empty number.
            if (colon == std::string::npos || colon + 1 == text.size() ||
                !ParseCount(text.substr(0, colon), 1, shot.Frame)) {
                error = "--screenshot expects FRAME:FILE.png, found \"" + text + "\"";
                return false;
            }
            shot.File = text.substr(colon + 1);
            out.Platform.Screenshots.push_back(shot);
        } else if (arg == "--script") {
            if (!value(text)) return false;
            // A folder opens as a stream that reads nothing: it must not pass for an empty script.
            std::string contents, reason;
            if (!ReadFileBytes(text, contents, reason)) {
                error = "cannot read script \"" + text + "\"";
                // Set for a file that cannot be read or holds bad lines. A missing value after
                // --script leaves it false, since that mistake is in the options.
                out.ScriptFault = true;
                return false;
            }
            if (!Platform::ParseScript(contents, text, out.Platform.Script, error)) {
                out.ScriptFault = true;
                return false;
            }
            // The engine ends every line it records: a last line without its end is a write that
            // was cut short, and the number in it may be cut too ("frametime 1" of "frametime 16").
            if (ReadRecordingHeader(contents).IsRecording && contents.back() != '\n') {
                const auto lines = std::count(contents.begin(), contents.end(), '\n') + 1;
                error = text + ":" + std::to_string(lines) +
                        ": the recording ends in the middle of this line (its writing was cut short)";
                out.ScriptFault = true;
                return false;
            }
            // Reached only when every check has passed. The contents are moved away last because
            // the checks above still read them.
            out.Platform.HasScript = true;
            out.ScriptFile = text;
            out.ScriptText = std::move(contents);
        } else {
            error = "unknown option \"" + arg + "\"";
            return false;
        }
    }
    return true;
}
