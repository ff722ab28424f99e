// Command-line options. Without any the engine runs in the working directory as its game
// folder; the rest serve players (--data) and automation.
#pragma once

#include "platform/Options.h"

#include <string>
#include <vector>

struct CommandLine {
    bool Help = false;
    bool Version = false;
    std::string DataDir;
    std::string TraceFile;
    bool TimeDemo = false;
    std::string ConfigFile;                // --config: another settings file than the default
    std::vector<std::string> SetOverrides; // --set section.key=value, in order
    bool NoSaves = false;                  // Save and Load stay the plain menu commands
    bool NoSound = false;                  // no device is opened; the game is silent
    bool Watch = false;                    // the scene's files changed by other programs reload it
    std::string SoundCapture;              // --sound-capture: the mix of each frame into a WAV file
    std::string RecordFile;                // --record: the play written down as a script
    std::string ScriptFile, ScriptText;    // --script: its name and its text (a recording's header)
    bool Strict = false;                   // a replay that differs from its recording fails the run
    bool ScriptFault = false; // the refusal is in the script file, not the options --help explains
    Platform::Options Platform;
};

// False on a malformed option or script; `error` then says what and where, and ScriptFault
// whether the script file was at fault.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error);

std::string UsageText();
