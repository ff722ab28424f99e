// Recordings: real play written down as a script (the events each frame received, where mouse
// look found the pointer, the frame's time, and now and then the viewer it ended with), and the
// replay's side: the header read back and the viewer compared with the recording's checks.
#pragma once

#include "common/LineFile.h"
#include "platform/Messages.h"
#include "platform/Script.h"

#include <cstdint>
#include <string>
#include <vector>

// A check of the viewer every this many frames, and one at the last frame recorded.
constexpr std::uint32_t RecordingCheckInterval = 300;

// The viewer a frame ended with: x, y, z, yaw, pitch.
struct RecordedViewer {
    float Values[5] = {};
};

// What the comment lines at the head of a recording say.
struct RecordingHeader {
    bool IsRecording = false;          // the first line names the text a recording
    std::string Version;               // the engine that recorded it
    std::string Scene;                 // the game folder's scene identity then; empty when unknown
    std::vector<std::string> Settings; // section.key=value, the input settings it was played with
};
constexpr const char* RecordingFirstLine = "# drask recording";
// The header lines (each with its '\n') for a recording of these.
std::string RecordingHeaderText(const std::string& version, const std::string& scene,
                                const std::vector<std::string>& settings);
// Reads the leading comment lines of a script; anything else there is left alone.
RecordingHeader ReadRecordingHeader(const std::string& text);

class Recorder {
  public:
    ~Recorder();
    // Creates the file and writes the header; false when it cannot be created (`error` names it).
    bool Open(const std::string& file, const std::string& header, std::string& error);
    bool IsOpen() const { return Out.IsOpen(); }
    // A message the window procedure is about to receive; it belongs to the next presented frame.
    void NoteMessage(const Platform::WindowMessage& message);
    // After a presented frame: its events, its time, mouse look's travel when it looked, and a
    // check when one is due. Each frame's lines reach the file in one piece before the next frame
    // begins, so a write that fails leaves the recording ending at a whole frame.
    void EndFrame(std::uint32_t frame, std::uint32_t frameTimeMs, bool looked, double lookX, double lookY,
                  const RecordedViewer& viewer);
    // Writes the check of the last frame (when not written yet) and closes the file.
    void Close();
    // Why the recording could not be written, naming the file; empty while all is well. After a
    // failure nothing more is written and the play goes on.
    const std::string& WriteError() const { return Failure; }

  private:
    void Write(const Platform::ScriptEvent& event);
    void WriteCheck(std::uint32_t frame, const RecordedViewer& viewer);
    void WriteLine(const std::string& line);
    // Sends the lines gathered since the last call to the file.
    void Flush();
    void NoteFailure(int error);
    // A mouse message's position as a script gives it: the window pixel of the replay's pointer.
    void PointerAt(std::intptr_t longParam, int& x, int& y) const;

    LineFile Out;
    std::string Lines; // whole lines not yet written
    std::string File;
    std::string Failure;
    std::vector<Platform::ScriptEvent> Pending; // this frame's events so far, Frame not yet set
    std::vector<std::string> PendingNotes;      // comments on what the window did this frame
    // The pointer the last mouse message left in the replay's input state, in screen pixels, and
    // the position of a motion not yet written (only a frame's last motion matters).
    int InputX = 0, InputY = 0;
    bool MovePending = false;
    std::intptr_t PendingMove = 0;
    int PadsConnected = 0;
    std::uint32_t LastFrame = 0, LastCheck = 0;
    RecordedViewer LastViewer;
};

// The replay's side: the recording's checks, compared as their frames are presented.
class ReplayChecks {
  public:
    void Start(const std::vector<Platform::ScriptEvent>& script);
    // The viewer after presented frame `frame`. False at the first check that differs (once;
    // `report` then says where and how), true otherwise.
    bool Compare(std::uint32_t frame, const RecordedViewer& viewer, std::string& report);
    bool Diverged() const { return Differed; }
    // After the run: why a check the replay never reached makes it differ ("" when every check
    // was reached, or a difference was already reported).
    std::string Unreached() const;

  private:
    std::vector<Platform::ScriptEvent> Checks; // sorted by frame
    std::size_t Next = 0;
    std::uint32_t LastFrame = 0; // the last frame compared
    bool Differed = false;
};
