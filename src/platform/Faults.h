// Switches that make a step of opening or closing the window fail, so tests reach every failure
// path of the shell. Only tests and the window layer itself include this.
#pragma once

namespace Platform {

enum class Step {
    RegisterClass,
    CreateWindow,
    GetDC,
    ChoosePixelFormat,
    SetPixelFormat,
    CreateContext,
    MakeCurrent,
    ReleaseCurrent,
    DeleteContext,
    ReleaseDC,
    DestroyWindow,
    UnregisterClass,
    Count
};
void SetFault(Step step, bool fail);
void ClearFaults();

} // namespace Platform
