// Room in the address space for the GL driver's shader compiler, held back from what maps memory
// late beside the driver, and the choice, before each piece of the driver's work that may
// compile, of whether it has room.
//
// Mesa's software driver (llvmpipe) compiles in two places and checks none of the memory it maps
// there: where a mapping is refused (the process's address space is limited, `ulimit -v`) its GLSL
// compiler ends the process with SIGSEGV and LLVM with SIGABRT ("LLVM ERROR: out of memory",
// "Unable to allocate section memory!"). A program's GLSL is compiled when the program is built;
// the machine code of each drawing state (a program with its blending, formats, ...) is compiled
// by LLVM inside the first draw that meets the state. Measured with Mesa 22.3 and LLVM 15 (Debian
// 12, x86-64), as the growth of the address space across each call while the bundled examples
// draw: the first program's compile maps 6.3 to 6.4 MiB (GLSL's built-in functions are made
// then; up to 7 MiB under a limit, where the heap grows in smaller steps), later compiles nothing
// beyond what the heap holds free; a link up to 1.2 MiB; the first draw 12.2 MiB, a 10 MiB pool
// of executable memory for the vertex fetch (which the driver does without where it cannot map
// it) and 2.2 MiB for LLVM; a later draw that compiles a new state up to 0.9 MiB, a clear up to
// 0.6 MiB.
//
// After the driver has started (its first context made) and where the address space is limited,
// kReserveMiB of it is held (hold), in pieces of 1 MiB mapped with no access: they count against
// the limit, so what maps memory late beside the driver cannot take them. That is FFmpeg's
// libraries loading for a clip (107 MiB), decoders and the decode cache, pictures and the
// engine's own heap; they find the room short first and fail in their own way, leaving a clip
// out or failing the frame with the reason. The reserve comes out of the room the driver's fit
// leaves beyond its measure (DriverAddressSpace::kMarginMiB).
//
// Before each program is built and each draw (admit): where the room beside the reserve holds
// what the work may map (needMiB), it goes ahead; else, where the pieces held make up the
// difference, as many are let go for the work as it lacks, and after it (done) as many are taken
// again as the room allows, up to the whole reserve; else the work is refused with the reason,
// and the caller does not do it. A call that carries out queued drawing (a flush: a read, a
// finish; with no rasterizer thread the calling thread rasterizes, and a read was seen to map
// 0.3 MiB) is never refused: it is given as much as the reserve holds towards what it lacks.
// Letting go no more than the work lacks keeps the rest from the driver's optional mappings (the
// pool above). The room is the limit less what the process maps, so memory the heap holds free,
// which the compiler's allocations may reuse, counts as taken: the choice errs towards refusing.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

#include "Render/GPU/GLContextPlatform.h"

namespace Tolvane::Core {

class CompilerReserve {
public:
    using Work = GLContextPlatform::CompilerWork;

    // The address space held for the compiler: what any one piece of its work may map, the first
    // program's build the most (kFirstProgramMiB), with some to spare.
    static constexpr int64_t kReserveMiB = 16;
    // What building the process's first program may map: its compile and a link, with room for
    // the heap's steps.
    static constexpr int64_t kFirstProgramMiB = 12;
    // What building a later program may map: a link, with the same room to spare.
    static constexpr int64_t kProgramMiB = 4;
    // What a draw may map: LLVM's share of the first draw, the most a draw was seen to map beside
    // the pool of executable memory (which is done without), with room to spare.
    static constexpr int64_t kDrawMiB = 4;
    // What a call that carries out the drawing queued so far may map: up to 0.3 MiB was seen (a
    // read after drawing, where no rasterizer thread draws it), with room to spare. Such a call is
    // never refused: it is given what the reserve can give towards this.
    static constexpr int64_t kFlushMiB = 2;

    CompilerReserve() = default;
    CompilerReserve(const CompilerReserve&) = delete;
    CompilerReserve& operator=(const CompilerReserve&) = delete;
    ~CompilerReserve();

    // Holds the reserve where the address space is limited, as much of it as the room allows;
    // whether any is held. From here on admit answers for this process.
    bool hold();
    // Before the work: empty when it may go ahead (done then follows it), else why not.
    std::string admit(Work work);
    // After work admit let go ahead: the reserve taken again as far as the room allows (once no
    // other admitted work is still going on).
    void done();
    // MiB of the reserve held now.
    int64_t heldMiB() const;

    // MiB of the reserve admit lets go for work that may map needMiB, in an address space of
    // limitMiB (-1: not limited) of which usedMiB is mapped, heldMiB of that by the reserve: 0
    // when the room beside the reserve holds the work, what the work lacks there when the reserve
    // makes it up, -1 when not even the whole reserve does (the work is refused).
    static int64_t toLetGo(int64_t limitMiB, int64_t usedMiB, int64_t heldMiB, int64_t needMiB);
    // What the work may map: kFirstProgramMiB for the first program built (firstProgram),
    // kProgramMiB for later ones, kDrawMiB for a draw, kFlushMiB for a flush.
    static int64_t needMiB(Work work, bool firstProgram);
    // Why work that may map needMiB is refused: "the GL driver's shader compiler needs about 12
    // MiB of address space to build a program and this process may map only 3 MiB more of its
    // 449 MiB (ulimit -v)".
    static std::string problemFor(Work work, int64_t needMiB, int64_t limitMiB, int64_t usedMiB);

private:
    // Maps pieces until the reserve is whole or the room runs out; unmaps `count` pieces. Called
    // with mLock.
    void takeUp();
    void letGo(int64_t count);

    mutable std::mutex mLock;
    // The pieces held: the first mHeld of mPieces.
    std::array<void*, kReserveMiB> mPieces{};
    int64_t mHeld = 0;
    // hold() was called with the address space limited: admit and done work for this process.
    bool mActive = false;
    // Admitted work not yet done.
    int mBusy = 0;
    // A program was admitted: the next ones need less.
    bool mProgramAdmitted = false;
    // /proc/self/statm, kept open for the measures of admit; -1 when it could not be opened.
    int mUsage = -1;
};

}  // namespace Tolvane::Core
