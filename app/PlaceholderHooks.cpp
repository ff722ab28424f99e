// Stand-in hooks until the game flow exists: set the GL state, then clear and present frames.
#include "EngineHooks.h"

#include "GLState.h"

#include <GL/gl.h>

namespace {
void PlaceholderStartup() { InitGLState(); }

void PlaceholderFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, ScreenWidth, ScreenHeight);
    SetProjection(0, ScreenWidth, ScreenHeight);
    glPushMatrix();
    EndFrame();
}
} // namespace

EngineHooks GameHooks() { return EngineHooks{PlaceholderStartup, PlaceholderFrame}; }
