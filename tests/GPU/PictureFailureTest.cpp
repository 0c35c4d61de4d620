// A picture the GL driver will not make fails the frame being drawn on this thread, naming the
// picture's size, what was being drawn and why; outside a frame nothing fails. Every refusal here
// is the driver's own (llvmpipe): a side past the largest it makes, or storage past an
// address-space limit the test sets on itself. The over-paint depth buffer, whose callers paint
// the same picture another way, never fails the frame.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Render/GPU/DrawingScope.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLRenderDestination.h"
#include "Render/GPU/GLTextureManager.h"
#include "Render/GPU/PictureFailure.h"
#include "Render/GPU/Renderbuffer.h"
#include "support/GLTestContext.h"
#include "support/HostRun.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

class PictureFailureTest : public GLTest {
protected:
    void TearDown() override {
        PictureFailure::endFrame();
        GLTest::TearDown();
    }
};

// Holds this process's address space to what it maps now and `roomMiB` more, as `ulimit -v`
// would, until it goes.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(long long roomMiB) {
        getrlimit(RLIMIT_AS, &mSaved);
        long long pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%lld", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        struct rlimit limit = mSaved;
        limit.rlim_cur = static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE) + (roomMiB << 20));
        mSet = pages > 0 && setrlimit(RLIMIT_AS, &limit) == 0;
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &mSaved); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

    bool set() const { return mSet; }

private:
    struct rlimit mSaved {};
    bool mSet = false;
};

// The scopes a drawing thread has open, outermost first: the main composition, a layer showing
// a precomposition, the precomposition, one of its layers.
using Scopes = std::vector<std::pair<DrawingScope::Kind, std::string>>;

}  // namespace

// The pool's textures and the renderbuffers, refused for a side past the driver's largest or for
// want of memory under an address-space limit: the first refusal of the frame is its failure,
// naming the innermost drawing open (a layer with its precomposition); a refused texture is not
// pooled, and a refused renderbuffer gives no name. The same refusal outside a frame fails
// nothing, and the next frame starts with nothing failed.
TEST_F(PictureFailureTest, ARefusedPictureFailsTheFrameNamingItsSizeWhatWasDrawnAndWhy) {
    const int textureSide = PictureFailure::LargestSide(PictureFailure::Kind::kTexture);
    const int renderbufferSide = PictureFailure::LargestSide(PictureFailure::Kind::kRenderbuffer);
    ASSERT_GT(textureSide, 0);
    ASSERT_GT(renderbufferSide, 0);
    const auto larger = [](int side) {
        return "larger than the " + std::to_string(side) + " the GL driver can make";
    };
    const Scopes main = {{DrawingScope::Kind::kMainComposition, "main"}};
    Scopes showing = main;
    showing.emplace_back(DrawingScope::Kind::kLayer, "1");
    Scopes precomposition = showing;
    precomposition.emplace_back(DrawingScope::Kind::kPrecomposition, "X");
    Scopes inner = precomposition;
    inner.emplace_back(DrawingScope::Kind::kLayer, "3");
    // 8192 x 8192 at 4 bytes a pixel: 256 MiB, within the largest side, past the room left.
    constexpr int kLarge = 8192;
    struct Case {
        const char* what;
        PictureFailure::Kind kind;
        int width;
        int height;
        bool limited;  // under an address-space limit
        Scopes scopes;
        std::string failure;
    };
    const Case cases[] = {
        {"texture past the largest side", PictureFailure::Kind::kTexture, textureSide + 1, 4, false,
         showing,
         "the GL driver could not make a " + std::to_string(textureSide + 1) +
             "x4 picture for its layer 1 (" + larger(textureSide) + ")"},
        {"renderbuffer past the largest side", PictureFailure::Kind::kRenderbuffer, 4,
         renderbufferSide + 1, false, precomposition,
         "the GL driver could not make a 4x" + std::to_string(renderbufferSide + 1) +
             " picture for the precomposition \"X\" (" + larger(renderbufferSide) + ")"},
        {"texture without memory", PictureFailure::Kind::kTexture, kLarge, kLarge, true, inner,
         "the GL driver could not make a 8192x8192 picture for its layer 3 in the "
         "precomposition \"X\" (no memory: ulimit -v)"},
        {"renderbuffer without memory",
         PictureFailure::Kind::kRenderbuffer,
         kLarge,
         kLarge,
         true,
         {},
         "the GL driver could not make a 8192x8192 picture for the frame (no memory: ulimit -v)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
#ifdef TOLVANE_TEST_SHADOW_MEMORY
        if (c.limited) continue;  // a sanitizer's shadow memory does not fit a limit
#endif
        GLTextureManager pool;
        const std::string key = GLTextureManager::SizeKey(c.width, c.height);
        // Makes the picture: true when it was made with storage.
        const auto make = [&]() {
            if (c.kind == PictureFailure::Kind::kRenderbuffer) {
                const GLuint name = NewRenderbuffer(GL_DEPTH24_STENCIL8, c.width, c.height);
                if (name == 0) return false;
                GLuint doomed = name;
                Driver::GL()->glDeleteRenderbuffers(1, &doomed);
                return true;
            }
            std::shared_ptr<GLTexture> texture = pool.generateTexture(c.width, c.height);
            EXPECT_TRUE(texture && texture->id != 0);
            texture.reset();
            // Given back: pooled only with its storage.
            return pool.freeTextures.count(key) != 0 && !pool.freeTextures[key].empty();
        };
        std::unique_ptr<AddressSpaceLimit> limit;
        if (c.limited) {
            limit = std::make_unique<AddressSpaceLimit>(64);
            ASSERT_TRUE(limit->set());
        }
        std::vector<std::unique_ptr<DrawingScope>> open;
        for (const auto& scope : c.scopes)
            open.push_back(std::make_unique<DrawingScope>(scope.first, scope.second));

        PictureFailure::startFrame();
        EXPECT_FALSE(make());
        EXPECT_TRUE(PictureFailure::failed());
        EXPECT_EQ(PictureFailure::failure(), c.failure);
        // A second refusal keeps the first as the frame's reason.
        EXPECT_FALSE(make());
        EXPECT_EQ(PictureFailure::failure(), c.failure);
        PictureFailure::endFrame();
        EXPECT_FALSE(PictureFailure::failed());

        EXPECT_FALSE(make());
        EXPECT_FALSE(PictureFailure::failed());
        PictureFailure::startFrame();
        EXPECT_FALSE(PictureFailure::failed());
        EXPECT_EQ(PictureFailure::failure(), "");
        PictureFailure::endFrame();

        while (!open.empty()) open.pop_back();
        limit.reset();
        // With the room back, the picture is made and pooled.
        if (c.limited) {
            EXPECT_TRUE(make());
        }
    }
}

// A depth buffer the framebuffer cannot be complete with (a renderbuffer without storage) gives
// no over-paint levels and leaves the frame whole: the destination still draws, without it (its
// clear lands in the picture). Switched on as a 3D batch switches on its depth, the same buffer
// leaves nothing drawn, and the frame fails.
TEST_F(PictureFailureTest, TheOverPaintDepthBufferFallsBackWithoutFailingTheFrame) {
    OpenGLSuite* gl = Driver::GL();
    GLuint depth = 0;
    gl->glGenRenderbuffers(1, &depth);
    gl->glBindRenderbuffer(GL_RENDERBUFFER, depth);
    gl->glBindRenderbuffer(GL_RENDERBUFFER, 0);
    GLRenderDestination destination(4, 4);
    destination.setTexture(MakeTargetTexture(4, 4));
    destination.setAttachment(GL_DEPTH_ATTACHMENT, static_cast<int32_t>(depth), false);
    const std::string name = "2";
    const DrawingScope layer(DrawingScope::Kind::kLayer, name);

    PictureFailure::startFrame();
    ASSERT_TRUE(destination.canOverPaint());
    EXPECT_EQ(destination.beginOverPaint(4, 10), -1);
    EXPECT_FALSE(PictureFailure::failed());
    gl->glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(
        PixelsNear(ReadFramebuffer(4, 4), std::vector<Rgba8>(16, Rgba8{255, 0, 0, 255}), 0));

    destination.setDepthBufferEnable(true);
    destination.bind(false);
    EXPECT_TRUE(PictureFailure::failed());
    EXPECT_EQ(PictureFailure::failure(),
              "the GL driver could not make a 4x4 picture for its layer 2 (its framebuffer is "
              "incomplete, GL status 0x8cd6)");
    PictureFailure::endFrame();
    gl->glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->glDeleteRenderbuffers(1, &depth);
}
