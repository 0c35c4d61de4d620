// Room for the GL driver's shader compiler, asked for before the work in which the driver
// compiles: building a program (GLShader::buildShader), and the calls that draw, in which it
// compiles the machine code of each drawing state it meets for the first time (the table's draws,
// clears, framebuffer blits, mipmap generation and copies into textures). The GL context platform
// answers (GLContextPlatform::admitCompiler) where it asks for this at all
// (checksCompilerRoom: a driver whose compiler ends the process when it cannot map memory, under
// an address-space limit); elsewhere the table is left as loaded and nothing is asked. The calls
// that may carry out the drawing queued so far on the calling thread (reads, uploads into
// textures, flushes, finishes and fences) ask too, for what room the platform can give, and are
// made whatever it answers.
//
// Work without room is not done: a program is not built (it is tried again at its next use), a
// draw is not made. The frame being drawn on the thread (startFrame to endFrame, which the render
// manager calls around each frame) then fails: nothing more of it is built or drawn, and failure
// gives the reason, with which the render manager refuses the frame. Work refused outside a frame
// fails the next frame drawn on the thread, which may show what that work left undone.
#pragma once

#include <string>

namespace Tolvane::Core {

class OpenGLSuite;

namespace CompilerRoom {

// Points the table's drawing entries at functions that ask for room first, where the installed
// GL context platform checks the compiler's room.
void Install(OpenGLSuite& gl);
// Whether the room is asked for in this process.
bool Checked();

// Before a program is built: true when it may be (programBuilt then follows), false when not
// (the frame being drawn fails, the first time with a log line).
bool admitProgram();
void programBuilt();

// A new frame on this thread: nothing failed, but a draw refused since the last frame.
void startFrame();
void endFrame();
// Whether work was refused in the frame being drawn on this thread (or outside a frame since the
// last one ended), and why: "the GL driver's shader compiler needs about 4 MiB of address space
// for a draw, ...".
bool failed();
const std::string& failure();

}  // namespace CompilerRoom

}  // namespace Tolvane::Core
