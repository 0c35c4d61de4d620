// Room for the GL driver's shader compiler: how much of the reserve is let go for a piece of work
// beside the room the address space still has, what each piece may map, the refusal's text, and
// the reserve itself under a limit of this process's address space: held, let go no further than
// the work lacks, taken up again after it, and work refused once neither holds it (a flush never
// is).
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "RenderPlatforms/Linux/Services/GL/CompilerReserve.h"
#include "RenderPlatforms/Linux/Services/GL/DriverAddressSpace.h"
#include "support/HostRun.h"

using Tolvane::Core::CompilerReserve;
using Tolvane::Core::DriverAddressSpace;
using Work = CompilerReserve::Work;

namespace {

// A mapping with no access that only takes address space, unmapped with the object.
class Filler {
public:
    explicit Filler(int64_t mib) : mBytes(static_cast<size_t>(mib) << 20) {
        void* at =
            mmap(nullptr, mBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        mAt = at == MAP_FAILED ? nullptr : at;
    }
    ~Filler() {
        if (mAt != nullptr) munmap(mAt, mBytes);
    }
    Filler(const Filler&) = delete;
    Filler& operator=(const Filler&) = delete;
    bool mapped() const { return mAt != nullptr; }

private:
    size_t mBytes;
    void* mAt = nullptr;
};

// Takes all the room left but less than 1 MiB: the room in whole MiB, which may count a part of
// one that is not there, or one less.
std::unique_ptr<Filler> allTheRoom() {
    const int64_t room = DriverAddressSpace::limitMiB() - DriverAddressSpace::usedMiB();
    if (room <= 0) return nullptr;
    auto filler = std::make_unique<Filler>(room);
    if (filler->mapped() || room == 1) return filler;
    return std::make_unique<Filler>(room - 1);
}

// Lowers this process's limit of address space (the soft one) for the scope; the one before
// comes back at its end.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(int64_t mib) {
        mSet = getrlimit(RLIMIT_AS, &mBefore) == 0;
        if (!mSet) return;
        struct rlimit lowered = mBefore;
        lowered.rlim_cur = static_cast<rlim_t>(mib) << 20;
        mSet = setrlimit(RLIMIT_AS, &lowered) == 0;
    }
    ~AddressSpaceLimit() {
        if (mSet) setrlimit(RLIMIT_AS, &mBefore);
    }
    bool set() const { return mSet; }

private:
    struct rlimit mBefore {};
    bool mSet = false;
};

}  // namespace

TEST(CompilerReserve, LetsGoWhatTheWorkLacksBesideTheRoomLeft) {
    struct Case {
        int64_t limit, used, held, need;
        int64_t letGo;  // -1: refused
    };
    const Case cases[] = {
        {-1, 5000, 0, 12, 0},    // not limited
        {1000, 900, 16, 12, 0},  // the room beside the reserve holds it
        {1000, 988, 16, 12, 0},  // exactly
        {1000, 989, 16, 12, 1},  // one short
        {1000, 995, 16, 4, 0},    {1000, 997, 16, 4, 1},
        {1000, 1000, 16, 12, 12}, {1000, 1000, 16, 16, 16},  // the whole reserve
        {1000, 1000, 15, 16, -1},                            // not even the whole of what is held
        {1000, 997, 0, 4, -1},                               // nothing held, three short of one
        {1000, 996, 0, 4, 0},     {1000, 1003, 16, 4, 4},    // mapped past the limit: no room
        {1000, 1003, 3, 4, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompilerReserve::toLetGo(c.limit, c.used, c.held, c.need), c.letGo)
            << c.limit << " " << c.used << " " << c.held << " " << c.need;
    }
}

TEST(CompilerReserve, TheFirstProgramMayMapTheMostAndSaysSoWhenRefused) {
    EXPECT_EQ(CompilerReserve::needMiB(Work::Program, true), 12);
    EXPECT_EQ(CompilerReserve::needMiB(Work::Program, false), 4);
    EXPECT_EQ(CompilerReserve::needMiB(Work::Draw, true), 4);
    EXPECT_EQ(CompilerReserve::needMiB(Work::Draw, false), 4);
    EXPECT_EQ(CompilerReserve::needMiB(Work::Flush, true), 2);
    EXPECT_EQ(CompilerReserve::problemFor(Work::Program, 12, 449, 446),
              "the GL driver's shader compiler needs about 12 MiB of address space to build a "
              "program and this process may map only 3 MiB more of its 449 MiB (ulimit -v)");
    EXPECT_EQ(CompilerReserve::problemFor(Work::Draw, 4, 832, 832),
              "the GL driver's shader compiler needs about 4 MiB of address space for a draw, in "
              "which it compiles each new drawing state and this process may map only 0 MiB more "
              "of its 832 MiB (ulimit -v)");
}

TEST(CompilerReserve, ADrawOrAFlushMayMapMoreForEachTileOfWhatItDrawsOver) {
    // 768 bytes for each 64 x 64 tile begun, in whole MiB rounded down: 1365 tiles are 1023.75
    // KiB, 1366 are 1024.5.
    struct Case {
        int width, height;
        int64_t tiles, draw, flush;
    };
    const Case cases[] = {
        {0, 0, 0, 4, 2},
        {-5, 4096, 0, 4, 2},
        {1920, 1080, 0, 4, 2},
        {2048, 2048, 0, 4, 2},
        {64 * 1365, 64, 0, 4, 2},
        {64 * 1366, 64, 1, 5, 3},
        {64 * 1365 + 1, 1, 1, 5, 3},  // the last tile begun counts whole
        {4096, 4096, 3, 7, 5},
        {8192, 4096, 6, 10, 8},
        {16384, 4096, 12, 16, 14},
        {16384, 16384, 48, 52, 50},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompilerReserve::tilesMiB(c.width, c.height), c.tiles)
            << c.width << "x" << c.height;
        EXPECT_EQ(CompilerReserve::needMiB(Work::Draw, false, c.width, c.height), c.draw)
            << c.width << "x" << c.height;
        EXPECT_EQ(CompilerReserve::needMiB(Work::Flush, false, c.width, c.height), c.flush)
            << c.width << "x" << c.height;
    }
    // A program draws over nothing.
    EXPECT_EQ(CompilerReserve::needMiB(Work::Program, true, 16384, 4096), 12);
    // A refused draw over tiles that count names what it draws over; one whose tiles do not
    // counts only the compile.
    EXPECT_EQ(CompilerReserve::problemFor(Work::Draw, 16, 3040, 3030, 16384, 4096),
              "the GL driver needs about 16 MiB of address space for a draw over 16384x4096 "
              "pixels, in which it compiles each new drawing state and keeps commands for each "
              "64x64 tile of them, and this process may map only 10 MiB more of its 3040 MiB "
              "(ulimit -v)");
    EXPECT_EQ(CompilerReserve::problemFor(Work::Draw, 4, 832, 832, 1920, 1080),
              CompilerReserve::problemFor(Work::Draw, 4, 832, 832));
}

TEST(CompilerReserve, IsHeldOnlyUnderALimit) {
    struct rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &limit), 0);
    if (limit.rlim_cur != RLIM_INFINITY) GTEST_SKIP() << "this process's address space is limited";
    CompilerReserve reserve;
    EXPECT_FALSE(reserve.hold());
    EXPECT_EQ(reserve.heldMiB(), 0);
    EXPECT_EQ(reserve.admit(Work::Program), "");
    reserve.done();
    EXPECT_EQ(reserve.heldMiB(), 0);
}

TEST(CompilerReserve, IsLetGoAsFarAsTheWorkLacksAndTakenUpAgainAfterIt) {
#ifdef TOLVANE_TEST_SHADOW_MEMORY
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit an address-space limit";
#else
    // 40 MiB beyond what is mapped: the whole reserve and 24 MiB beside it.
    const AddressSpaceLimit limit(DriverAddressSpace::usedMiB() + 40);
    ASSERT_TRUE(limit.set());
    CompilerReserve reserve;
    ASSERT_TRUE(reserve.hold());
    EXPECT_EQ(reserve.heldMiB(), 16);
    // The first program fits beside the reserve.
    EXPECT_EQ(reserve.admit(Work::Program), "");
    EXPECT_EQ(reserve.heldMiB(), 16);
    reserve.done();
    // Leave 2 MiB beside the reserve: a draw lacks about 2, and that much is let go.
    const int64_t beside = DriverAddressSpace::limitMiB() - DriverAddressSpace::usedMiB();
    const Filler most(beside - 2);
    ASSERT_TRUE(most.mapped());
    EXPECT_EQ(reserve.admit(Work::Draw), "");
    const int64_t lent = 16 - reserve.heldMiB();
    EXPECT_GE(lent, 1);
    EXPECT_LE(lent, 3);
    // The draw mapped nothing: the whole reserve is taken up again.
    reserve.done();
    EXPECT_EQ(reserve.heldMiB(), 16);
    // Draws that keep all the room there is, what was let go for them among it: the reserve is
    // taken up no further, until what is left of it and beside it no longer holds a draw, which
    // is refused, naming the limit, with nothing let go.
    std::vector<std::unique_ptr<Filler>> keptByDraws;
    for (int rounds = 0;; ++rounds) {
        ASSERT_LT(rounds, 16);
        const int64_t held = reserve.heldMiB();
        const std::string why = reserve.admit(Work::Draw);
        if (!why.empty()) {
            EXPECT_NE(why.find("needs about 4 MiB of address space for a draw"), std::string::npos)
                << why;
            EXPECT_NE(why.find("(ulimit -v)"), std::string::npos) << why;
            EXPECT_LT(held, 4);
            EXPECT_EQ(reserve.heldMiB(), held);
            EXPECT_GE(rounds, 3);
            // A flush is not refused: it is given what is held towards the 2 MiB it may map
            // (the room left counted in whole MiB may make up one of them).
            EXPECT_EQ(reserve.admit(Work::Flush), "");
            if (held > 0) {
                EXPECT_LT(reserve.heldMiB(), held);
            }
            EXPECT_GE(reserve.heldMiB(), std::max<int64_t>(0, held - 2));
            reserve.done();
            EXPECT_EQ(reserve.heldMiB(), held);
            break;
        }
        EXPECT_LT(reserve.heldMiB(), held);
        keptByDraws.push_back(allTheRoom());
        const int64_t lent = reserve.heldMiB();
        reserve.done();
        EXPECT_EQ(reserve.heldMiB(), lent);
    }
    // Once the room is back, so is the reserve.
    keptByDraws.clear();
    EXPECT_EQ(reserve.admit(Work::Draw), "");
    reserve.done();
    EXPECT_EQ(reserve.heldMiB(), 16);
#endif
}
