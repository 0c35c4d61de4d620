/*
 * Checks the state and resources that one GLGlobalSettings keeps for drawing: its quad buffer,
 * vertex array and stock textures, the blend and depth switches it remembers, and the audio
 * manager it hands out. Each test builds its own settings object in the fixture's GL context and
 * reads back either its fields or the driver's state. To see which calls reach the driver, the
 * fixture can swap one entry of the driver's function table for a counting function that forwards
 * to the real one.
 */
#include <gtest/gtest.h>

#include "Audio/AudioTrackManager.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/Import/Model/Config.h"
#include "support/GLTestContext.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

class GlobalSettingsTest : public GLTest {
protected:
    // Writes the real function back before the base class tears down. The table outlives the
    // fixture object, so a counting entry left in it would go on serving later tests. A test that
    // never counted just stores the same pointer again.
    void TearDown() override {
        Driver::GL()->glEnable = mRealEnable;
        GLTest::TearDown();
    }
    // Starts counting from zero. The table holds a plain function pointer, so the replacement can
    // capture nothing; that is why the counter and the real function are static members.
    void countEnables() {
        sEnableCalls = 0;
        sRealEnable = mRealEnable;
        Driver::GL()->glEnable = [](GLenum capability) {
            ++sEnableCalls;
            sRealEnable(capability);
        };
    }
    // Read while the fixture object is constructed, before a test body can swap the entry.
    decltype(OpenGLSuite::glEnable) mRealEnable = Driver::GL()->glEnable;
    static int sEnableCalls;
    static decltype(OpenGLSuite::glEnable) sRealEnable;
};

int GlobalSettingsTest::sEnableCalls = 0;
decltype(OpenGLSuite::glEnable) GlobalSettingsTest::sRealEnable = nullptr;

}  // namespace

TEST_F(GlobalSettingsTest, ResourcesAreMadeOnceOnTheDrawingThread) {
    Config config(64, 64, 30.0, 1, "test", TemplateTypeBlank);  // a blank canvas
    GLGlobalSettings settings(&config);
    EXPECT_EQ(settings.mQuadBuffer, 0u);  // the constructor makes no GL call
    EXPECT_FALSE(settings.mGLVersion.has_value());
    settings.initDefaultGLSource();
    const GLuint quad = settings.mQuadBuffer;
    const GLuint vertexArray = settings.mVertexArray;
    const GLuint transparent = settings.mTransparentTexture.id;
    EXPECT_NE(quad, 0u);
    EXPECT_NE(vertexArray, 0u);  // OpenGL ES 3: vertex arrays are used
    EXPECT_TRUE(settings.vertexArraySupported());
    EXPECT_EQ(settings.glVersion(), 5);
    // Neither a second initialisation nor the start of a frame may generate the objects again: new
    // names here would mean the first ones were lost.
    settings.initDefaultGLSource();
    settings.updateBeforeDraw(TimeUnit());
    EXPECT_EQ(settings.mQuadBuffer, quad);
    EXPECT_EQ(settings.mVertexArray, vertexArray);
    EXPECT_EQ(settings.mTransparentTexture.id, transparent);
    // The vertex array stays bound only between updateBeforeDraw and updateAfterDraw; afterwards
    // the binding is back to 0.
    GLint bound = 0;
    Driver::GL()->glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(vertexArray));
    settings.updateAfterDraw(TimeUnit());
    Driver::GL()->glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_F(GlobalSettingsTest, TransparentAndPlaceholderTextures) {
    // These textures need no config, so a null one will do.
    GLGlobalSettings settings(nullptr);
    settings.initDefaultGLSource();
    const std::vector<Rgba8> clear = ReadTexture(settings.mTransparentTexture);
    ASSERT_EQ(clear.size(), 100u);
    for (const Rgba8& pixel : clear) EXPECT_EQ(pixel, (Rgba8{0, 0, 0, 0}));

    EXPECT_EQ(settings.mPlaceholderTexture.width, 102);
    EXPECT_EQ(settings.mPlaceholderTexture.height, 76);
    // Colour bars: the picture holds strongly coloured and dark pixels, all opaque.
    const std::vector<Rgba8> card = ReadTexture(settings.mPlaceholderTexture);
    // Loose thresholds stand in for exact colours: a pixel such as (200, 200, 20) counts as
    // yellowish, and (10, 10, 10) as dark. One of each anywhere in the picture is enough.
    bool sawYellowish = false, sawDark = false;
    for (const Rgba8& p : card) {
        EXPECT_EQ(p[3], 255);
        sawYellowish = sawYellowish || (p[0] > 150 && p[1] > 150 && p[2] < 60);
        sawDark = sawDark || (p[0] < 40 && p[1] < 40 && p[2] < 40);
    }
    EXPECT_TRUE(sawYellowish);
    EXPECT_TRUE(sawDark);
}

TEST_F(GlobalSettingsTest, BlendAndDepthSwitchesSkipRedundantCalls) {
    GLGlobalSettings settings(nullptr);
    // Brings the switches to a known state before counting starts, so calls made here are not in
    // the count.
    settings.updateBeforeDraw(TimeUnit());
    countEnables();
    settings.enableBlend();
    settings.enableBlend();
    EXPECT_EQ(sEnableCalls, 1);
    EXPECT_TRUE(Driver::GL()->glIsEnabled(GL_BLEND));
    // Changes the blend function behind the settings' back; after disableBlend the source factor
    // must be GL_SRC_ALPHA again.
    Driver::GL()->glBlendFunc(GL_ONE, GL_ONE);
    settings.disableBlend();
    EXPECT_FALSE(Driver::GL()->glIsEnabled(GL_BLEND));
    GLint sourceFactor = 0;
    Driver::GL()->glGetIntegerv(GL_BLEND_SRC_RGB, &sourceFactor);
    EXPECT_EQ(sourceFactor, GL_SRC_ALPHA);

    settings.enableDepthTest();
    settings.enableDepthTest();
    // The count covers every capability: one call for blending and one for depth, the repeats
    // having been skipped.
    EXPECT_EQ(sEnableCalls, 2);
    settings.updateBeforeDraw(TimeUnit());  // resets both
    EXPECT_FALSE(Driver::GL()->glIsEnabled(GL_DEPTH_TEST));
    // The reset must also clear the remembered state, or this call would be skipped as redundant
    // and the count would stay at 2.
    settings.enableDepthTest();
    EXPECT_EQ(sEnableCalls, 3);
    settings.disableDepthTest();
    GLint depthFunction = 0;
    Driver::GL()->glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    // GL's own default is GL_LESS, so this value shows that the settings set the function.
    EXPECT_EQ(depthFunction, GL_LEQUAL);
}

TEST_F(GlobalSettingsTest, AudioManagerFollowsTheAudioSwitch) {
    Config withAudio(64, 64, 30.0, 1, "test", TemplateTypeBlank);
    GLGlobalSettings on(&withAudio);
    auto first = on.audioManager();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(on.audioManager(), first);

    Config silent(64, 64, 30.0, 1, "test", TemplateTypeBlank);
    // Must come before the settings object is built, since the switch is read from the copy taken
    // there.
    silent.getSettings()->enableAudio(false);
    GLGlobalSettings off(&silent);
    EXPECT_EQ(off.audioManager(), nullptr);
    EXPECT_EQ(off.audioManager(), nullptr);

    // The tree keeps the copy it took: later changes to the template's settings do not reach it.
    silent.getSettings()->enableAudio(true);
    EXPECT_EQ(off.audioManager(), nullptr);
}
