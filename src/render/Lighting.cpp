// Light, material and fog parameters.
#include "render/Lighting.h"

#include <GL/gl.h>
#include <algorithm>

namespace {
// Positions changed through Lights() reach OpenGL only when SetupLights runs again.
LightingState State;

const float Ambient[4] = {0.5f, 0.5f, 0.5f, 1};
const float Light0Diffuse[4] = {1, 1, 1, 1};
const float Light1Diffuse[4] = {0.7f, 0.7f, 0.7f, 1};
const float MaterialDiffuse[4] = {0.3f, 0.3f, 0.3f, 1};
const float Specular[4] = {1, 1, 1, 1};
constexpr int Shininess = 128;
// A zero density would make exponential fog invisible; this is the engine's default instead.
constexpr float DefaultFogDensity = 0.01f;

const GLint FogModes[3] = {GL_EXP, GL_EXP2, GL_LINEAR};
const GLenum FogHints[3] = {GL_DONT_CARE, GL_NICEST, GL_FASTEST};
} // namespace

LightingState& Lights() {
    return State;
}

void SetupLights() {
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    glEnable(GL_LIGHT0);
    // OpenGL transforms the position by the model-view matrix current at this call and stores the
    // result, so the matrix in force here decides where the light sits.
    glLightfv(GL_LIGHT0, GL_POSITION, State.Light0Position);
    glLightfv(GL_LIGHT0, GL_AMBIENT, Ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, Light0Diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, Specular);
    glEnable(GL_LIGHT1);
    glLightfv(GL_LIGHT1, GL_POSITION, State.Light1Position);
    glLightfv(GL_LIGHT1, GL_AMBIENT, Ambient);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, Light1Diffuse);
    glLightfv(GL_LIGHT1, GL_SPECULAR, Specular);
    glMateriali(GL_FRONT, GL_SHININESS, Shininess);
    glMaterialfv(GL_FRONT, GL_AMBIENT, Ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, MaterialDiffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, Specular);
    glLightfv(GL_LIGHT0, GL_POSITION, State.Light0Position);
    glLightfv(GL_LIGHT1, GL_POSITION, State.Light1Position);
}

void SetFog(std::uint8_t modeIndex, std::uint8_t hintIndex, TColor4 color, float density, float start,
            float end) {
    // Density matters to the two exponential modes only. InitGLState passes mode 0 and density 0,
    // so it gets GL_EXP at 0.01, which halves an object's own colour about 69 units away.
    if (density == 0) density = DefaultFogDensity;
    // The clamp keeps the index inside the three entries: 7 becomes 2, GL_LINEAR.
    glFogi(GL_FOG_MODE, FogModes[std::min<int>(modeIndex, 2)]);
    glFogf(GL_FOG_DENSITY, density);
    const float fogColor[4] = {color.Red, color.Green, color.Blue, color.Alpha};
    glFogfv(GL_FOG_COLOR, fogColor);
    glHint(GL_FOG_HINT, FogHints[std::min<int>(hintIndex, 2)]);
    // Start and end count for GL_LINEAR alone: with 1 and 100, fog is at half strength at distance
    // 50.5.
    glFogf(GL_FOG_START, start);
    glFogf(GL_FOG_END, end);
}
