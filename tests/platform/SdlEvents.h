// SDL events built the way SDL fills them, for tests that push them into SDL's own queue.
#pragma once

#include <SDL.h>

// Builds zeroed SDL_Event values and sets only the fields given here, so window ids and timestamps
// stay 0. Key and Button work out the state from the event type: anything but the down type counts
// as released.
inline SDL_Event Key(Uint32 type, SDL_Scancode scancode, bool repeat = false,
                     SDL_Keycode symbol = SDLK_UNKNOWN) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = symbol;
    return event;
}

inline SDL_Event Button(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event event{};
    event.type = type;
    event.button.button = button;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// The relative travel stays 0; only the position is set.
inline SDL_Event Motion(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}
