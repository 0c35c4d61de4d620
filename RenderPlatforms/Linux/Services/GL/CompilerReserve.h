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
// A draw also maps memory for the rasterizer, in step with the size it draws over: llvmpipe sorts
// each draw into the tiles of 64 x 64 pixels it covers (those of the viewport; a clear's, those of
// the whole picture) and keeps the commands of each tile, in blocks, in the scene it is filling,
// which a flush carries out. Measured as the growth of the address space across full-screen draws
// into a new picture, their drawing state compiled before, with no rasterizer thread and with 3
// alike: the first draw maps nothing beyond what the heap holds free at 256 x 256 and 1024 x 1024,
// 1.8 to 2.1 MiB at 4096 x 4096, 3.9 to 4.1 MiB at 8192 x 4096 and 8.1 to 8.2 MiB at 16384 x 4096:
// a block of about 0.5 KiB for each tile. Later draws fill those blocks, and about every 29th
// (blended) starts a new one in each tile, 0.5 KiB a tile again. A scene that is full is carried
// out and a new one started within a draw, 0.7 KiB a tile then (11.6 MiB at 16384 x 4096, 5.3 at
// 8192 x 4096), with rasterizer threads while they still hold the one before: with 3 threads 512
// blended full-screen draws at 16384 x 4096 held 162 MiB of scenes at once, without threads 33
// MiB at most. A flush maps nothing for commands already sorted; a clear the scene holds alone is
// sorted into every tile then (7.7 MiB at 16384 x 4096). A mipmap chain is drawn level by level,
// the largest (half the texture's sides) mapping the most (1.9 MiB at 16384 x 4096). Where such a
// mapping is refused the driver ends the process with SIGSEGV, using the block it did not get, or
// LLVM, compiling next within the same draw, with SIGABRT.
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
// what the work may map (needMiB: for a draw or a flush, with the tiles of what it draws over), it
// goes ahead; else, where the pieces held make up the difference, as many are let go for the work
// as it lacks, and after it (done) as many are taken again as the room allows, up to the whole
// reserve; else the work is refused with the reason, and the caller does not do it. A draw over a
// picture so large that it may map more than the whole reserve goes ahead only where the room
// beside what is held makes up the rest. A call that carries out queued drawing (a flush: a read, a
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
    // What a draw may map for its compile: LLVM's share of the first draw, the most a draw was
    // seen to map beside the pool of executable memory (which is done without), with room to
    // spare; what it sorts into the rasterizer's tiles comes beside (kTileBytes).
    static constexpr int64_t kDrawMiB = 4;
    // What a call that carries out the drawing queued so far may map: up to 0.3 MiB was seen (a
    // read after drawing, where no rasterizer thread draws it), with room to spare, beside a
    // clear it sorts into the tiles (kTileBytes). Such a call is never refused: it is given what
    // the reserve can give towards this.
    static constexpr int64_t kFlushMiB = 2;
    // The side in pixels of the rasterizer's tiles, and what a draw or a flush may map for each
    // tile of what it draws over: a block of commands (0.5 KiB) in every tile, or the first of a
    // new scene (0.7 KiB) where the one it fills is full. Counted in whole MiB, rounded down: the
    // rest below a MiB is within the room kDrawMiB and kFlushMiB keep to spare. So a draw may map
    // 4 MiB up to 1365 tiles (a 1920 x 1080 picture has 510, 2048 x 2048 1024), 7 MiB at 4096 x
    // 4096, 10 at 8192 x 4096 and 16, the whole reserve, at 16384 x 4096.
    static constexpr int kTilePixels = 64;
    static constexpr int64_t kTileBytes = 768;

    CompilerReserve() = default;
    CompilerReserve(const CompilerReserve&) = delete;
    CompilerReserve& operator=(const CompilerReserve&) = delete;
    ~CompilerReserve();

    // Holds the reserve where the address space is limited, as much of it as the room allows;
    // whether any is held. From here on admit answers for this process.
    bool hold();
    // Before the work: empty when it may go ahead (done then follows it), else why not. width x
    // height: what it draws over, in pixels (GLContextPlatform::admitCompiler).
    std::string admit(Work work, int width = 0, int height = 0);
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
    // kProgramMiB for later ones, kDrawMiB for a draw and kFlushMiB for a flush, each with
    // tilesMiB of what it draws over (width x height pixels).
    static int64_t needMiB(Work work, bool firstProgram, int width = 0, int height = 0);
    // MiB a draw or a flush may map for the rasterizer's tiles over width x height pixels:
    // kTileBytes for each, in whole MiB rounded down.
    static int64_t tilesMiB(int width, int height);
    // Why work that may map needMiB is refused: "the GL driver's shader compiler needs about 12
    // MiB of address space to build a program and this process may map only 3 MiB more of its
    // 449 MiB (ulimit -v)"; a draw whose tiles count names what it draws over ("the GL driver
    // needs about 16 MiB of address space for a draw over 16384x4096 pixels, in which ...").
    static std::string problemFor(Work work, int64_t needMiB, int64_t limitMiB, int64_t usedMiB,
                                  int width = 0, int height = 0);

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
