// Automation records of a run: the per-frame trace file and the timedemo summary.
#pragma once

#include "common/LineFile.h"

#include <cstdint>
#include <string>

// One CSV row per presented frame, written after the frame's physics.
class FrameTrace {
  public:
    ~FrameTrace();
    // False when the file cannot be created; `error` names it.
    bool Open(const std::string& file, std::string& error);
    bool IsOpen() const { return Out.IsOpen(); }
    void WriteRow(std::uint32_t frame, bool inMenu, float x, float y, float z, float yaw, float pitch,
                  bool onGround, float frameTime, bool fly);
    void Close();
    // Why a row could not be written or the file not be completed, naming the file; empty while
    // everything written has reached the file. The file then ends at the last whole row and the
    // run goes on without it.
    const std::string& WriteError() const { return Failure; }

  private:
    void NoteFailure(int error);

    LineFile Out;
    std::string File;
    std::string Failure;
};

constexpr const char* TraceHeader = "frame,in_menu,x,y,z,yaw,pitch,on_ground,frame_time,fly";

// "N frames, S seconds, F fps".
std::string TimeDemoText(std::uint32_t frames, double seconds);
