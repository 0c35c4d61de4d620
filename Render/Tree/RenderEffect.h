// Base class of every effect a layer runs on its picture. An effect is a RenderPass whose root
// parameter group is named by the effect's match name (After Effects' own such as
// "ADBE Gaussian Blur 2", or the engine's such as "ZE_Glow"); the registry creates and clones
// effects by that name. A layer owns its effects and runs them in list order, each drawing the
// previous result into a fresh texture (RenderLayerDrawing.cpp).
//
// Writing an effect:
//   - an enum names the parameters and a static Parameters() returns their ParameterTable
//     (Render/Foundation/ParameterTable.h): key (a number gives "<match name>-0001", "-0002",
//     ...), display name, kind, default, range and the plain field each is read into;
//   - the constructor (RenderLayer*) calls RenderEffect(layer, matchName), then
//     Parameters().create(*mStreamGroup, mParameters); a class answering for several match names
//     files each alias key for the same stream (mParameters.stream(row)) with
//     addMatchNameForStream;
//   - the copy constructor copies the RenderEffect part, which copies the parameter streams
//     with their keyframes, and then its own plain fields;
//   - prepareForFrame (local time) calls Parameters().load(mParameters, time.millSeconds(),
//     *this); an effect that draws outside the layer also grows the layer's
//     LayerSizeExtendData here (willExtendLayerSize);
//   - drawSelf (input, local time) draws the input into the current render destination, whose
//     texture the chain has prepared at the extended size, and answers true when it drew;
//   - unprepare releases per-frame GL resources;
//   - deviceDetect answers true when the effect needs OpenGL ES 3 (or desktop GL 3.3).
// Effects run on the drawing thread of their tree.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Render/Foundation/Math/Vec2i.h"
#include "Render/Foundation/Properties/ParameterStreams.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/GPU/RenderPass.h"
#include "Render/Tree/Layers/LayerSizeExtendData.h"

namespace Tolvane::Core {

class RenderLayer;

class RenderEffect : public RenderPass {
public:
    RenderEffect(RenderLayer* layer, const std::string& matchName);
    // Copies the flags and values below and the parameter streams (keyframes included) into the
    // copy's root group; support is checked again. The registry's clone then
    // moves the copy to its new layer with setParent.
    RenderEffect(const RenderEffect& other);
    ~RenderEffect() override;

    // True when a direct keyframe stream of the root group is animated (nested groups are not
    // looked into).
    bool hasAnimation() override;

    // Effects that draw outside the layer grow data (size from inputSize, offset and
    // stepOffset by their origin shift) and answer true; the base leaves it and answers false.
    virtual bool willExtendLayerSize(LayerSizeExtendData& data, const TimeUnit& time);
    // Adds the source times of the layers the effect samples, for prefetching; the base adds
    // nothing.
    virtual void generateSourceTime(const TimeUnit& time,
                                    std::map<std::string, std::vector<double>>& sourceTimes,
                                    std::set<std::string>& visited);
    // True for effects that need OpenGL ES 3 or desktop OpenGL 3.3.
    virtual bool deviceDetect();

    // The registry key: the root group's match name.
    const std::string& matchName() const;
    // Whether the tree's GL can run the effect; an unsupported effect logs once and is skipped
    // by the chain in every frame.
    bool supported();

    // The layer at a position counted from the top of the composition's drawing order (0: the
    // top layer), when visible at the time; null otherwise.
    RenderLayer* getLayerFromParam(int index, const TimeUnit& time) const;
    // The composition's layer with that id, when visible at the time; null for an empty id.
    RenderLayer* getLayerFromParam(const std::string& layerId, const TimeUnit& time) const;

    // Inner passes of another effect or layer style size themselves by their own size and do not
    // resolve layer parameters.
    bool isSubEffect() const { return mIsSubEffect; }
    void setIsSubEffect(bool sub) { mIsSubEffect = sub; }
    float defineVersion() const { return mDefineVersion; }
    void setDefineVersion(float version) { mDefineVersion = version; }
    // The frame size the template's values were authored for.
    const Vec2i& originalDataRatio() const { return mOriginalDataRatio; }
    void setOriginalDataRatio(const Vec2i& ratio) { mOriginalDataRatio = ratio; }

protected:
    bool mIsSubEffect = false;
    // The answer of supported(), once known; never copied.
    std::optional<bool> mSupportedCache;
    float mDefineVersion = 2.0f;
    Vec2i mOriginalDataRatio;
    // The streams of the effect's parameter table, in row order.
    ParameterStreams mParameters;
};

}  // namespace Tolvane::Core
