// Fixed GL state, projections and the end of a frame.
#include "render/GLState.h"

#include "platform/Window.h"
#include "render/BlendModes.h"
#include "render/Lighting.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace {
// The 2D projection sits one unit back, so depth 0 screen quads are inside the near plane.
constexpr float ScreenPlaneOffset = -1.0f;
// The one setting of this unit, the player's.
double FieldOfViewDegrees = DefaultFieldOfView;
constexpr double NearPlane = 0.1;
constexpr double FarPlane = 1000.0;
} // namespace

void SetFieldOfView(double degrees) {
    FieldOfViewDegrees = degrees;
}
double FieldOfView() {
    return FieldOfViewDegrees;
}

void SetScreenViewport() {
    int x = 0, y = 0, width = ScreenWidth, height = ScreenHeight;
    Platform::GetScreenViewport(x, y, width, height);
    glViewport(x, y, width, height);
}

void InitGLState() {
    glClearDepth(1.0);
    glEnable(GL_ALPHA_TEST); // the default alpha function passes everything
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_NORMALIZE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_TEXTURE_2D);
    glClearColor(0, 0, 0, 0);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    CreateScreenTexture();
    SetupLights();
    SetFog(0, 0, TColor4{0, 0, 0, 1}, 0, 1, 100);
    glDepthRange(0, 1);
    LoadExtensions();
}

void SetProjection(std::uint8_t ortho, std::int32_t width, std::int32_t height) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (ortho != PerspectiveProjection) {
        glOrtho(0, width, height, 0, NearPlane, FarPlane);
        glTranslatef(0, 0, ScreenPlaneOffset);
    } else {
        // A height of 0 gives an infinite aspect and a degenerate matrix, not a failure.
        gluPerspective(FieldOfViewDegrees, static_cast<double>(width) / static_cast<double>(height),
                       NearPlane, FarPlane);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void EndFrame() {
    glPopMatrix();
    glFlush();
    Platform::SwapBuffers(Platform::CurrentDeviceContext());
}

void LoadExtensions() {
    static const char* const EntryPoints[] = {"GL_version_1_2", "GL_ARB_texture_cube_map",
                                              "GL_ARB_multitexture", "GL_ARB_vertex_program",
                                              "GL_ARB_fragment_program"};
    for (const char* name : EntryPoints)
        (void)Platform::GetGLProcAddress(name);
}
