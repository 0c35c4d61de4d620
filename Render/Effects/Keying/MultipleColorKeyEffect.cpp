/*
 * Holds the key colours as chroma pairs and passes them to the keying shader. The setters clamp
 * their values and store them in fields, and setKeyUniforms later uploads the key slots from
 * there.
 */
#include "Render/Effects/Keying/MultipleColorKeyEffect.h"

#include <algorithm>
#include <cstddef>

extern const char Render_Effects_Keying_MultipleColorKeyFragment_glsl[];

namespace Tolvane::Core {

namespace {

float clampKey(float value) {
    return KeyingEffect::ClampValue(value, KeyingEffect::kMinKeyValue, KeyingEffect::kMaxKeyValue);
}

}  // namespace

MultipleColorKeyEffect::MultipleColorKeyEffect(RenderLayer* layer)
    : KeyingEffect(layer, kMatchName, Render_Effects_Keying_MultipleColorKeyFragment_glsl,
                   "MCE_EdgeRender_shader") {
    setKeyColor({ColorT<float>(0.0f, 1.0f, 0.0f, 1.0f)});
}

void MultipleColorKeyEffect::setKeyColor(const std::vector<ColorT<float>>& colours) {
    // Emptying the slots first means that going from three colours to one leaves no old key
    // active. An empty list leaves no key at all.
    mKeys.fill(Vec2T<float>(kNoKey, kNoKey));
    const size_t count = std::min(colours.size(), kMaxKeys);
    mColors.assign(colours.begin(), colours.begin() + static_cast<std::ptrdiff_t>(count));
    for (size_t i = 0; i < count; ++i) mKeys[i] = ChromaOf(mColors[i]);
}

void MultipleColorKeyEffect::setSimilarity(float value) { mSimilarity = clampKey(value); }
void MultipleColorKeyEffect::setSmoothness(float value) { mSmoothness = clampKey(value); }
void MultipleColorKeyEffect::setSpillReduce(float value) { mSpill = clampKey(value); }

void MultipleColorKeyEffect::setEdgeThin(float value) {
    mEdgeThin = ClampValue(value, 0.0f, kMaxEdge);
}

void MultipleColorKeyEffect::setEdgeFeather(int value) {
    mEdgeFeather = ClampValue(static_cast<float>(value), 0.0f, kMaxEdge);
}

void MultipleColorKeyEffect::prepareForFrame(const TimeUnit& time) {
    // Loads no streams, so what the setters stored stays in force from frame to frame.
    RenderEffect::prepareForFrame(time);
}

void MultipleColorKeyEffect::setKeyUniforms(GLShader& program, const Vec2i&) {
    float keys[2 * kMaxKeys];
    for (size_t i = 0; i < kMaxKeys; ++i) {
        keys[2 * i] = mKeys[i].x;
        keys[2 * i + 1] = mKeys[i].y;
    }
    // The count is in vec2 elements, not floats: 3 elements from 6 floats, with key 1 at indices 2
    // and 3. Empty slots are sent too, which overwrites keys uploaded earlier.
    program.setUniform2fv("chroma_key", keys, static_cast<int>(kMaxKeys));
}

}  // namespace Tolvane::Core
