// Small effects for the layer and effect-chain tests (never registered by the library; the test
// programs register the ones they need in their own sources). Each draws a full-target quad with
// a GLSL ES 1.00 program, so they run on OpenGL ES 2 and 3 alike.
//
//   InvertTestEffect  "TL_Test_Invert": rgb -> 1 - rgb, alpha kept; one parameter
//                     ("TL_Test_Invert-0001", amount, default 1); counts live objects.
//   GrowTestEffect    "TL_Test_Grow": grows the layer by kPadding on every side and draws the
//                     input centred in the larger picture, transparent around it.
//   FailingTestEffect "TL_Test_Fail": prepares, draws nothing, answers false.
//   ES3TestEffect     "TL_Test_ES3": an invert that asks for OpenGL ES 3.
#pragma once

#include <memory>

#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/GPU/GLShader.h"
#include "Render/Tree/RenderEffect.h"

namespace TolvaneTest {

// Draws the input over the whole current destination with a fragment stage of its own.
class QuadTestEffect : public Tolvane::Core::RenderEffect {
public:
    QuadTestEffect(Tolvane::Core::RenderLayer* layer, const std::string& matchName,
                   const char* fragmentSource);
    QuadTestEffect(const QuadTestEffect& other);

    void prepareForFrame(const Tolvane::Core::TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<Tolvane::Core::GLTexture>& input,
                  const Tolvane::Core::TimeUnit& time) override;
    void unprepare() override {
        mShader.reset();
        ++unprepared;
    }

    int prepared = 0;
    int drawn = 0;
    int unprepared = 0;

protected:
    // Clip-space scale and offset of the quad (1, 1, 0, 0: the whole target).
    float mQuad[4] = {1.0f, 1.0f, 0.0f, 0.0f};

private:
    const char* mFragmentSource;
    std::unique_ptr<Tolvane::Core::GLShader> mShader;
};

class InvertTestEffect : public QuadTestEffect {
public:
    static constexpr const char* kMatchName = "TL_Test_Invert";
    enum Parameter { kAmount };
    static const Tolvane::Core::ParameterTable<InvertTestEffect>& Parameters();

    explicit InvertTestEffect(Tolvane::Core::RenderLayer* layer);
    InvertTestEffect(const InvertTestEffect& other);
    ~InvertTestEffect() override;

    void prepareForFrame(const Tolvane::Core::TimeUnit& time) override;
    float amount() const { return mAmount; }

    static int sLive;

private:
    float mAmount = 1.0f;
};

class GrowTestEffect : public QuadTestEffect {
public:
    static constexpr const char* kMatchName = "TL_Test_Grow";
    static constexpr int kPadding = 10;
    explicit GrowTestEffect(Tolvane::Core::RenderLayer* layer);
    GrowTestEffect(const GrowTestEffect& other) = default;

    // Collapsed and adjustment layers keep their size.
    bool willExtendLayerSize(Tolvane::Core::LayerSizeExtendData& data,
                             const Tolvane::Core::TimeUnit& time) override;
    void prepareForFrame(const Tolvane::Core::TimeUnit& time) override;
};

class FailingTestEffect : public Tolvane::Core::RenderEffect {
public:
    static constexpr const char* kMatchName = "TL_Test_Fail";
    explicit FailingTestEffect(Tolvane::Core::RenderLayer* layer)
        : RenderEffect(layer, kMatchName) {}
    FailingTestEffect(const FailingTestEffect& other) = default;

    void prepareForFrame(const Tolvane::Core::TimeUnit&) override { ++prepared; }

    int prepared = 0;
};

class ES3TestEffect : public QuadTestEffect {
public:
    static constexpr const char* kMatchName = "TL_Test_ES3";
    explicit ES3TestEffect(Tolvane::Core::RenderLayer* layer);
    ES3TestEffect(const ES3TestEffect& other) = default;

    bool deviceDetect() override { return true; }
};

}  // namespace TolvaneTest
