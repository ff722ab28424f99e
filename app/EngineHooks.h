// The start-up and frame hooks the shell runs for this executable.
#pragma once

#include "shell/Shell.h"

EngineHooks GameHooks();
