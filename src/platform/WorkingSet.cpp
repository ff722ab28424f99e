// The working-set trim: freed heap returned to the system, the nearest Linux equivalent of
// emptying a process's working set.
#include "platform/Window.h"

#include <malloc.h> // malloc_trim

namespace Platform {

void TrimWorkingSet() {
    malloc_trim(0);
}

} // namespace Platform
