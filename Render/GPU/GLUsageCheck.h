// Checks of how pictures are read, for the test suite and for hunting faults that show only now
// and then. Switched on by the environment variable TOLVANE_GL_CHECK, read once, when the
// driver's table of entry points is filled: off, the table is left as loaded and drawing pays
// nothing. On, the table's draws and the calls that write pictures, copy them or order contexts
// go through checking functions first, which report:
// - a feedback loop: a texture bound to the unit of a sampler the current program reads is
//   attached to the framebuffer drawn into;
// - an unfenced handover: a texture written in one GL context is read in another with no fence
//   of the writer's waited on since that write (glFenceSync there, glWaitSync or a satisfied
//   glClientWaitSync here; a glFinish in the writer counts too);
// - a copy on the CPU (glCopyTexSubImage2D, glCopyTexImage2D, glBlitFramebuffer) from a picture
//   drawn into since the context last finished: llvmpipe may run such a copy before the queued
//   drawing into its source (TextureBoxCopy copies by a draw instead).
// A fault writes an error line naming the call, the texture, the program, the framebuffer and
// the contexts, and a backtrace of the caller. With TOLVANE_GL_CHECK=1 (or "abort") the process
// then aborts, so that a test meeting one fails; with "log" the fault is only counted.
#pragma once

#include <cstdint>

namespace Tolvane::Core {

class OpenGLSuite;

namespace GLUsageCheck {

// Reads TOLVANE_GL_CHECK (once per process) and, when it is on, points the table's checked
// entries at the checking functions, which call the functions loaded into the table.
void Install(OpenGLSuite& gl);
bool Enabled();
// Faults found so far in this process.
uint64_t FaultCount();
// Whether a fault aborts the process (tests of the check itself count them instead).
void SetAbortOnFault(bool abort);

}  // namespace GLUsageCheck

}  // namespace Tolvane::Core
