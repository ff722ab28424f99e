// Mouse look and the view transform.
#include "game/Camera.h"

#include "geometry/Frustum.h"
#include "platform/Window.h"

#include <GL/gl.h>

TCamera::TCamera() = default;

void TCamera::UpdateView(const MouseSettings& mouse, double padYaw, double padPitch) {
    // The travel since the last recentring, in screen pixels, from whichever source the window
    // system offers; nothing while another window has the focus or just after the window changed.
    double pointerX = CenterX, pointerY = CenterY;
    if (MouseLook) {
        double dx = 0, dy = 0;
        Platform::TakeLookMotion(CenterX, CenterY, dx, dy);
        pointerX += dx;
        pointerY += dy;
    }

    glTranslatef(-Position.x, -(Position.y + EyeHeight), -Position.z);
    glMatrixMode(GL_PROJECTION);

    if (MouseLook && !IgnoreNextLook) {
        // Screen pixels, divided in floating point: 3 pixels turn 0.3 degrees, times the
        // player's sensitivity (1 unless the settings say otherwise, which changes nothing).
        const double pitchSign = mouse.InvertY ? -1.0 : 1.0;
        Pitch =
            static_cast<float>(Pitch + pitchSign * ((pointerY - CenterY) / Sensitivity * mouse.Sensitivity));
        Yaw = static_cast<float>(Yaw + (pointerX - CenterX) / Sensitivity * mouse.Sensitivity);
    }
    IgnoreNextLook = false;
    // The stick turns by time, not by the pointer: no window change or restored view affects it.
    if (padPitch != 0) Pitch = static_cast<float>(Pitch + padPitch);
    if (padYaw != 0) Yaw = static_cast<float>(Yaw + padYaw);
    // The yaw jumps to the other bound and drops the excess: 361 becomes 0, -0.5 becomes 360.
    if (Yaw > MaxYaw) Yaw = MinYaw;
    if (Yaw < MinYaw) Yaw = MaxYaw;
    if (Pitch > MaxPitch) Pitch = MaxPitch;
    if (Pitch < MinPitch) Pitch = MinPitch;

    // The rotation rides on the projection so that everything drawn afterwards only multiplies
    // onto the model-view matrix; the frustum combines both.
    glRotatef(Pitch, 1, 0, 0);
    glRotatef(Yaw, 0, 1, 0);
    glMatrixMode(GL_MODELVIEW);
    ExtractFrustum();
}
