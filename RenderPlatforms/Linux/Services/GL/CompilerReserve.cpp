/*
 * Weighs each piece of the GL driver's work against the free address space and gives up held
 * mappings where the room falls short. hold takes the pieces and opens the usage measure; admit
 * compares limit, use and need through toLetGo, unmaps what is lacking and counts the work; done
 * maps pieces again once that count is back at zero. The pieces, the count and the first-program
 * flag are guarded by mLock, while the static functions work from their arguments alone.
 */
#include "RenderPlatforms/Linux/Services/GL/CompilerReserve.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

#include "RenderPlatforms/Linux/Services/GL/DriverAddressSpace.h"
#include "RenderPlatforms/Linux/Services/Media/ResourceShortage.h"

namespace Tolvane::Core {

namespace {

// One piece is one MiB, so the MiB that toLetGo returns can go to letGo as a number of pieces.
constexpr size_t kPieceBytes = size_t(1) << 20;

static_assert(CompilerReserve::kReserveMiB <= DriverAddressSpace::kMarginMiB,
              "the reserve comes out of the room the driver's fit leaves beyond its measure");
static_assert(CompilerReserve::kFirstProgramMiB <= CompilerReserve::kReserveMiB &&
                  CompilerReserve::kProgramMiB <= CompilerReserve::kReserveMiB &&
                  CompilerReserve::kDrawMiB <= CompilerReserve::kReserveMiB,
              "the whole reserve holds any one piece of the compiler's work");

}  // namespace

CompilerReserve::~CompilerReserve() {
    std::lock_guard<std::mutex> lock(mLock);
    letGo(mHeld);
    if (mUsage >= 0) close(mUsage);
}

int64_t CompilerReserve::toLetGo(int64_t limitMiB, int64_t usedMiB, int64_t heldMiB,
                                 int64_t needMiB) {
    if (limitMiB < 0) return 0;
    // usedMiB includes the pieces held, so this is the room beside the reserve. With a limit of
    // 449, 446 used and a need of 12 it is 3: 9 are lacking, which 16 held pieces cover and 8 do
    // not (-1).
    const int64_t room = limitMiB - usedMiB;
    if (room >= needMiB) return 0;
    const int64_t lacking = needMiB - std::max<int64_t>(room, 0);
    return lacking <= heldMiB ? lacking : -1;
}

int64_t CompilerReserve::tilesMiB(int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    const int64_t across = (int64_t(width) + kTilePixels - 1) / kTilePixels;
    const int64_t down = (int64_t(height) + kTilePixels - 1) / kTilePixels;
    // The shift applies to the whole product: 4096 x 4096 gives 64 x 64 tiles and 3 MiB, while the
    // 30 x 17 tiles of 1920 x 1080 come to 0.
    return across * down * kTileBytes >> 20;
}

int64_t CompilerReserve::needMiB(Work work, bool firstProgram, int width, int height) {
    switch (work) {
        case Work::Program:
            return firstProgram ? kFirstProgramMiB : kProgramMiB;
        case Work::Draw:
            return kDrawMiB + tilesMiB(width, height);
        case Work::Flush:
            break;
    }
    return kFlushMiB + tilesMiB(width, height);
}

std::string CompilerReserve::problemFor(Work work, int64_t needMiB, int64_t limitMiB,
                                        int64_t usedMiB, int width, int height) {
    const std::string left = ResourceShortage::addressSpaceLeft(limitMiB, usedMiB);
    if (work == Work::Program) {
        return "the GL driver's shader compiler needs about " + std::to_string(needMiB) +
               " MiB of address space to build a program and " + left;
    }
    // A size that adds nothing to the need is left out of the message.
    if (tilesMiB(width, height) == 0) {
        return "the GL driver's shader compiler needs about " + std::to_string(needMiB) +
               " MiB of address space for a draw, in which it compiles each new drawing state "
               "and " +
               left;
    }
    return "the GL driver needs about " + std::to_string(needMiB) +
           " MiB of address space for a draw over " + std::to_string(width) + "x" +
           std::to_string(height) +
           " pixels, in which it compiles each new drawing state and keeps commands for each " +
           std::to_string(kTilePixels) + "x" + std::to_string(kTilePixels) + " tile of them, and " +
           left;
}

void CompilerReserve::takeUp() {
    while (mHeld < kReserveMiB) {
        // No access and no swap set aside: only the address space is taken.
        void* piece = mmap(nullptr, kPieceBytes, PROT_NONE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (piece == MAP_FAILED) return;
        // mHeld grows only after a successful mapping, so the entries below it are mapped pieces
        // even when the loop stops early.
        mPieces[static_cast<size_t>(mHeld++)] = piece;
    }
}

void CompilerReserve::letGo(int64_t count) {
    for (; count > 0 && mHeld > 0; --count) {
        munmap(mPieces[static_cast<size_t>(--mHeld)], kPieceBytes);
    }
}

bool CompilerReserve::hold() {
    std::lock_guard<std::mutex> lock(mLock);
    if (DriverAddressSpace::limitMiB() < 0) return false;
    // A repeated call keeps the open file and only tops up the pieces; opening again would lose
    // the earlier descriptor.
    if (!mActive) mUsage = DriverAddressSpace::openUsage();
    mActive = true;
    takeUp();
    return mHeld > 0;
}

int64_t CompilerReserve::heldMiB() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mHeld;
}

std::string CompilerReserve::admit(Work work, int width, int height) {
    std::lock_guard<std::mutex> lock(mLock);
    if (!mActive) return std::string();
    const int64_t limit = DriverAddressSpace::limitMiB();
    const int64_t used = DriverAddressSpace::usedMiB(mUsage);
    const int64_t need = needMiB(work, !mProgramAdmitted, width, height);
    int64_t pieces = toLetGo(limit, used, mHeld, need);
    // A flush goes ahead with what there is.
    if (pieces < 0 && work == Work::Flush) pieces = mHeld;
    // Refused work returns before mBusy is raised, so done must not follow it: that could end the
    // count of other work still going on.
    if (pieces < 0) return problemFor(work, need, limit, used, width, height);
    letGo(pieces);
    // Set only past the refusal, so after a refused first build the next one is still measured
    // against 12 MiB, not 4.
    if (work == Work::Program) mProgramAdmitted = true;
    ++mBusy;
    return std::string();
}

void CompilerReserve::done() {
    std::lock_guard<std::mutex> lock(mLock);
    if (!mActive || mBusy == 0) return;
    // Work still going on elsewhere may need the room let go for it.
    if (--mBusy == 0) takeUp();
}

}  // namespace Tolvane::Core
