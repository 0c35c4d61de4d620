/*
 * Runs the key pass and the optional erosion and feather as a chain in which each pass reads the
 * picture the one before it wrote. drawSelf picks the chain from the two edge sizes, and only the
 * last pass writes to the effect's own destination. The clean-up renderers are made when first
 * needed and dropped by unprepare.
 */
#include "Render/Effects/Keying/KeyingEffect.h"

#include <algorithm>
#include <utility>

#include "Render/Effects/Common/EffectSize.h"
#include "Render/Effects/Common/EffectSizeLimit.h"
#include "Render/Effects/Common/EffectTarget.h"
#include "Render/Tree/Layers/RenderLayer.h"

extern const char Render_Effects_Keying_KeyMask_glsl[];

namespace Tolvane::Core {

Vec2T<float> KeyingEffect::ChromaOf(const ColorT<float>& colour) {
    // The Cb and Cr rows of the BT.709 limited-range matrix, the offset last.
    static const float kCb[4] = {-0.100644f, -0.338572f, 0.439216f, 0.501961f};
    // The first three factors of each row sum to 0, so every grey, black and white included, lands
    // on (0.501961, 0.501961) whatever its brightness.
    static const float kCr[4] = {0.439216f, -0.398942f, -0.040274f, 0.501961f};
    return Vec2T<float>(kCb[0] * colour.r + kCb[1] * colour.g + kCb[2] * colour.b + kCb[3],
                        kCr[0] * colour.r + kCr[1] * colour.g + kCr[2] * colour.b + kCr[3]);
}

// The shared mask source is placed before the subclass's fragment, so that fragment can use what
// the mask source declares.
KeyingEffect::KeyingEffect(RenderLayer* layer, const std::string& matchName,
                           const char* keyFragment, std::string edgeKey)
    : RenderEffect(layer, matchName),
      mKeyPass(matchName, std::string(Render_Effects_Keying_KeyMask_glsl) + keyFragment),
      mEdgeKey(std::move(edgeKey)) {
    mKeyPass.registerProgram(layer);
}

// The clean-up renderers are left out, so a copy makes its own at its first draw that needs them.
KeyingEffect::KeyingEffect(const KeyingEffect& other)
    : RenderEffect(other),
      mSimilarity(other.mSimilarity),
      mSmoothness(other.mSmoothness),
      mSpill(other.mSpill),
      mEdgeThin(other.mEdgeThin),
      mEdgeFeather(other.mEdgeFeather),
      mKeyPass(other.mKeyPass),
      mEdgeKey(other.mEdgeKey) {}

KeyingEffect::~KeyingEffect() = default;

bool KeyingEffect::keyPass(const GLTexture& input, const Vec2i& textureSize) {
    GLShader* program = mKeyPass.begin(mParent, input);
    if (program == nullptr) return false;
    setKeyUniforms(*program, textureSize);
    // Smoothness and spill divide: a template's 0 keeps the setters' least value.
    const float smoothness = std::max(mSmoothness, kMinKeyValue);
    const float spill = std::max(mSpill, kMinKeyValue);
    if (!(mSmoothness >= kMinKeyValue && mSpill >= kMinKeyValue)) {
        mLimited.warn("%s: a smoothness or spill below %g is limited to it", matchName().c_str(),
                      static_cast<double>(kMinKeyValue));
    }
    // Thousandths become distances: 150 is sent as 0.15, and a smoothness of 0, raised to 1 above,
    // as 0.001.
    program->setUniform1f("similarity", mSimilarity / 1000.0f);
    program->setUniform1f("smoothness", smoothness / 1000.0f);
    program->setUniform1f("spill", spill / 1000.0f);
    mKeyPass.draw();
    return true;
}

bool KeyingEffect::featherStep(const std::shared_ptr<GLTexture>& input, const Vec2i& textureSize) {
    if (!mFeatherRender) mFeatherRender = std::make_unique<KeyingFeatherRender>();
    // Any feather above 0 blurs by at least one texel, so 0.3 draws like 1.
    mFeatherRender->setBlurScale(std::max(mEdgeFeather, 1.0f));
    return mFeatherRender->draw(mParent, textureSize, input);
}

bool KeyingEffect::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    if (!input) return false;
    const Vec2i size = EffectScaledWorkingSize(*this);
    // The erosion and the feather's kernel are built from these sizes.
    mEdgeThin = EffectHeldSize(mEdgeThin, mSizeWarning, matchName().c_str(), "Edge Thin");
    mEdgeFeather = EffectHeldSize(mEdgeFeather, mSizeWarning, matchName().c_str(), "Edge Feather");
    const bool thin = static_cast<double>(mEdgeThin) >= kMinEdgeThin;
    const bool feather = mEdgeFeather > 0.0f;
    // With no clean-up the key pass writes straight to the destination and needs no temporary
    // picture. Edge Thin 0.05 with feather 0 takes this way.
    if (!thin && !feather) return keyPass(*input, size);

    std::shared_ptr<GLTexture> keyed = EffectTempTexture(mParent, size.x, size.y);
    if (!keyed || !WithTempTarget(mParent, keyed, [&] { return keyPass(*input, size); })) {
        return false;
    }
    if (thin && !mEdgeRender) mEdgeRender = std::make_unique<KeyingEdgeRender>(mParent, mEdgeKey);
    if (thin && !feather) return mEdgeRender->draw(mParent, size, mEdgeThin, *keyed);
    if (thin) {
        // The erosion samples keyed while drawing, so it needs a second picture to write to; a
        // texture must not be read and rendered to in the same pass.
        std::shared_ptr<GLTexture> eroded = EffectTempTexture(mParent, size.x, size.y);
        if (!eroded || !WithTempTarget(mParent, eroded, [&] {
                return mEdgeRender->draw(mParent, size, mEdgeThin, *keyed);
            })) {
            return false;
        }
        // From here keyed is the eroded picture, so the feather below reads the same variable
        // whether or not erosion ran. With thin 2 and feather 3 the order is key, erode, feather.
        keyed = std::move(eroded);
    }
    return featherStep(keyed, size);
}

void KeyingEffect::unprepare() {
    mEdgeRender.reset();
    mFeatherRender.reset();
    mKeyPass.release();
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
