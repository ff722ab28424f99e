// What one of edit mode's operations came to: its notice and the kind of outcome. The flow sends
// a notice where its kind says, so a message can be reworded without moving to another channel.
#pragma once

#include <cstdint>
#include <string>

enum class EditKind : std::uint8_t {
    Done,    // it happened; the text confirms it
    Refused, // there was nothing to do it on (nothing selected, nothing to undo): nothing is lost
    Failed,  // it did not happen for a reason the player must read and act on: a map edit mode
             // cannot change, a save that did not reach the disk, a model that cannot be placed
};

struct EditResult {
    EditKind Kind = EditKind::Done;
    std::string Text; // "": nothing to say
};
