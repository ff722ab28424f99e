// A file-size limit (ulimit -f, RLIMIT_FSIZE) is an ordinary write failure for every program of
// the engine, never a silent death.
#pragma once

// Called first thing in main: with SIGXFSZ at its default the kernel kills a process whose write
// crosses the limit, before any message, cleanup or rename can run. Ignored, the write returns
// EFBIG and the writer's own failure path says "File too large", removes its temporary file and
// carries on. The disposition is inherited across exec, so children the program starts get the
// same treatment.
void IgnoreFileSizeSignal();
