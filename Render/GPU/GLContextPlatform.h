// The window-system half of OpenGL ES that the engine needs: a display, contexts that share one
// share group, making a context current with no surface, and looking up entry points. The GPU
// code (the context pool, the driver table) reaches the platform only through this interface; a
// platform service implements it and installs itself from a static initialiser, so the engine
// holds no window-system headers.
//
// Contexts and the display are opaque pointers. The installed platform lives for the rest of
// the process; installing another replaces it (tests install a fake). Every operation may be
// called from any thread; a context is current on at most one thread at a time, which the
// callers (the pool) guarantee.
#pragma once

#include <string>

namespace Tolvane::Core {

class GLContextPlatform {
public:
    virtual ~GLContextPlatform() = default;

    // Opens the display once; later calls return the first result. False with a log line when
    // the platform has no usable display.
    virtual bool openDisplay() = 0;
    // A new OpenGL ES context (3 when offered, else 2) that shares its objects with
    // shareContext, or starts a share group of its own when it is null. Null, with a log line,
    // when refused. Needs an open display.
    virtual void* createContext(void* shareContext) = 0;
    // Makes the context current on the calling thread without a surface; null detaches the
    // thread's context. False with a log line when refused.
    virtual bool makeCurrent(void* context) = 0;
    // The calling thread's current context, or null.
    virtual void* currentContext() const = 0;
    // Destroys a context; one still current somewhere goes when it is released there.
    virtual void destroyContext(void* context) = 0;
    // The address of a GL entry point the platform hands out, or null.
    virtual void* procAddress(const char* name) const = 0;
    // Why the platform refused to open the display or make a context, when it knows (the
    // address space the driver needs is more than the process may use, say); empty otherwise.
    virtual std::string refusal() const { return std::string(); }
    // What bounds the memory the driver may take, for the reason of a picture it refused for
    // want of memory ("ulimit -v" where the process's address space is limited); empty when
    // nothing the platform knows of does.
    virtual std::string memoryBound() const { return std::string(); }

    // Work in which the driver compiles: building a program (its GLSL), a draw (the machine code
    // of each drawing state it meets for the first time), and a call that may carry out the
    // drawing queued so far on the calling thread (a read, a finish, an upload into a picture
    // drawn into). A software driver may map memory there that it does not check, and end the
    // process where that is refused; a draw and a flush also map memory in step with the size of
    // the picture drawn into (a tiling rasterizer's commands for each of its tiles).
    enum class CompilerWork { Program, Draw, Flush };
    // Whether the driver's compiler must be asked for room before such work (admitCompiler): the
    // driver ends the process where its compiler cannot map memory, and the process's address
    // space is limited. Read once, when the table of entry points is filled; false: never asked.
    virtual bool checksCompilerRoom() const { return false; }
    // Asked before the work: empty when the compiler has room for it, the work then going ahead
    // and compilerDone following it (the platform may hand the driver room it held back, until
    // then); else why not, and the work must not be done. Flush is never refused: its callers
    // cannot do without it, and it is given what room the platform can give. width x height is
    // the share of the bound picture the work draws over, in pixels (a draw's viewport, the
    // rectangle a copy writes); 0 x 0 for a program.
    virtual std::string admitCompiler(CompilerWork work, int width, int height) {
        (void)work;
        (void)width;
        (void)height;
        return std::string();
    }
    virtual void compilerDone() {}

    // The installed platform, or null when none is.
    static GLContextPlatform* installed();
    // Installs the platform (not owned; it must outlive its use); null uninstalls.
    static void install(GLContextPlatform* platform);
};

}  // namespace Tolvane::Core
