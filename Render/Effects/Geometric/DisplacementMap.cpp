/*
 * Turns the effect's parameter streams into the uniforms of one shader pass, choosing between two
 * programs by map type. prepareForFrame loads the members from the streams for the frame's time,
 * and drawSelf checks them, resolves the map and draws, so a draw shows what the last
 * prepareForFrame loaded. generateSourceTime stands apart from that path: it reads the streams
 * itself, at the time it is asked about.
 */
#include "Render/Effects/Geometric/DisplacementMap.h"

#include <algorithm>
#include <string>

#include "Render/Effects/Common/EffectLayerSourceTime.h"
#include "Render/Effects/Geometric/EffectDrawSize.h"
#include "Render/Effects/Geometric/EffectPictures.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

// The shader texts must end in a zero byte, because program() and the passes' constructors take
// them as C strings.
extern const char Render_Effects_Common_EffectVertexPlainB_glsl[];
extern const char Render_Effects_Geometric_DisplacementHead_glsl[];
extern const char Render_Effects_Geometric_DisplacementPatternMap_glsl[];
extern const char Render_Effects_Geometric_DisplacementLayerMap_glsl[];
extern const char Render_Effects_Geometric_DisplacementMain_glsl[];

namespace Tolvane::Core {

namespace {

// Constructed during static initialisation, which ties the class to its match name without a call
// from other code.
RenderEffectRegistrar<DisplacementMap> Displacement(DisplacementMap::kMatchName);

// The program's tables: map channels 0 (luminance) to 4 (alpha), edge types 0 (none) to 3
// (extend the border pixels).
constexpr int kLastMapChannel = 4;
constexpr int kLastEdgeType = 3;
// Columns and rows of the cell pattern are at least one (a cell as large as the layer).
constexpr int kMinCells = 1;

// Degrees to radians in single precision.
constexpr float kRadians = 0.017453292f;

// Only the middle part differs between the two programs. GLSL is read from top to bottom, so
// whatever a part uses has to be declared in that part or an earlier one; the order of the three
// matters.
std::string program(const char* map) {
    return std::string(Render_Effects_Geometric_DisplacementHead_glsl) + map +
           Render_Effects_Geometric_DisplacementMain_glsl;
}

// Gives each map type a key of its own, "ZE_Displacement_Map_0" for the pattern and
// "ZE_Displacement_Map_1" for the layer, so the two programs are not taken for one another.
std::string key(int mapType) {
    return std::string(DisplacementMap::kMatchName) + "_" + std::to_string(mapType);
}

}  // namespace

// The table is built on the first call and then shared by every instance; the values themselves
// live in each effect's streams and members.
const ParameterTable<DisplacementMap>& DisplacementMap::Parameters() {
    using Row = ParameterTable<DisplacementMap>::Row;
    using E = DisplacementMap;
    const ParameterKind menu = ParameterKind::kMenu;
    // Rows must stand in the order of enum Parameter, because stream() is asked by that enum. The
    // first number of a row is not its index: Map Type is row 0 but carries 2, and the numbers
    // have gaps. A new row therefore needs its enum entry at the same place. Percent rows load as
    // factors, so the 100.0 of Scale X matches the 1.0f the member starts with.
    static const ParameterTable<DisplacementMap> table({
        // Menus are read 0-based without a range: the draw checks and clamps them itself.
        Row::Scalar(menu, 2, "Map Type", &E::mMapType, 1, {}, {}),
        Row::Integer(4, "Columns", &E::mColumns, 30),
        Row::Integer(5, "Rows", &E::mRows, 30),
        Row::Percent(6, "Offset X", &E::mOffsetX, 0.0),
        Row::Percent(7, "Offset Y", &E::mOffsetY, 0.0),
        Row::Number(8, "Rotation", &E::mPatternRotation, 0.0),
        Row::Percent(9, "Blur", &E::mBlur, 0.0),
        Row::Percent(10, "Position Random X", &E::mPositionRandomX, 0.0),
        Row::Percent(11, "Position Random Y", &E::mPositionRandomY, 0.0),
        Row::Integer(12, "Position Random Seed", &E::mPositionRandomSeed, 0),
        Row::Integer(13, "Color Random Seed", &E::mColorRandomSeed, 0),
        Row::Layer(16, "Map Layer", &E::mMapLayer),
        // Not set by the templates that leave it: 0, which reads as -1 and is clamped.
        Row::Scalar(menu, 17, "Map Channel", &E::mMapChannel, 0, {}, {}),
        Row::Number(19, "Gamma", &E::mGamma, 1.0),
        Row::Checkbox(20, "Invert Map", &E::mInvertMap, false),
        Row::Checkbox(21, "Show Map", &E::mShowMap, false),
        Row::Checkbox(24, "Reflect Displacement", &E::mReflect, true),
        Row::Percent(25, "Translate X", &E::mTranslateX, 0.0),
        Row::Percent(26, "Translate Y", &E::mTranslateY, 0.0),
        Row::Percent(27, "Center X", &E::mCenterX, 0.0),
        Row::Percent(28, "Center Y", &E::mCenterY, 0.0),
        Row::Percent(29, "Scale X", &E::mScaleX, 100.0),
        Row::Percent(30, "Scale Y", &E::mScaleY, 100.0),
        Row::Number(31, "Rotation", &E::mRotation, 0.0),
        // The templates' display name; the value is the alpha added per unit of displacement.
        Row::Percent(32, "Rotation", &E::mDisplaceAlpha, 0.0),
        Row::Scalar(menu, 33, "Edge Type", &E::mEdgeType, 1, {}, {}),
        Row::Percent(34, "Chromatic Aberration", &E::mChromaticAberration, 0.0),
    });
    return table;
}

// Both passes are built here, whatever the map type, because that value is only known once a frame
// is loaded and may change later.
DisplacementMap::DisplacementMap(RenderLayer* layer)
    : RenderEffect(layer, kMatchName),
      mPatternPass(key(kMapPattern), program(Render_Effects_Geometric_DisplacementPatternMap_glsl),
                   EffectPassNaming::kB, Render_Effects_Common_EffectVertexPlainB_glsl),
      mLayerPass(key(kMapLayer), program(Render_Effects_Geometric_DisplacementLayerMap_glsl),
                 EffectPassNaming::kB, Render_Effects_Common_EffectVertexPlainB_glsl) {
    // The streams have to exist before the loop below can look them up by row.
    Parameters().create(*mStreamGroup, mParameters);
    // A value between two menu entries, two layer ids or on and off has no meaning, so these
    // streams hold each keyframe's value until the next one instead of blending.
    for (int row : {kMapType, kMapLayerId, kInvertMap, kShowMap, kReflectDisplacement, kEdgeType}) {
        if (const std::shared_ptr<KeyframeStream>& stream = mParameters.stream(row))
            stream->setHoldOnly(true);
    }
    mPatternPass.registerProgram(layer);
    mLayerPass.registerProgram(layer);
}

// Parameter members are not copied: they start from the initialisers in the class and get their
// values at the copy's own prepareForFrame. The warnings start afresh as well.
DisplacementMap::DisplacementMap(const DisplacementMap& other)
    : RenderEffect(other), mPatternPass(other.mPatternPass), mLayerPass(other.mLayerPass) {}

void DisplacementMap::prepareForFrame(const TimeUnit& time) {
    // Streams are looked up in milliseconds, hence the conversion from the frame's seconds.
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    RenderEffect::prepareForFrame(time);
}

// Returns false when nothing was drawn. Every check that can fail comes before the first uniform
// is set.
bool DisplacementMap::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) {
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    if (!input || layer == nullptr) return false;
    // Unlike the other menus this one is not clamped, since a wrong number gives no hint which map
    // was meant. A stored 3 is read as 2, matches neither type and is logged as 3 again through
    // the + 1.
    if (mMapType != kMapPattern && mMapType != kMapLayer) {
        mMapTypeWarning.warn("ZE_Displacement_Map: Map Type %d names no map; the effect is skipped",
                             mMapType + 1);
        return false;
    }
    // An unset channel is read as -1 and becomes 0, luminance; a stored edge type of 6 is read as
    // 5 and becomes 3.
    const int channel = std::clamp(mMapChannel, 0, kLastMapChannel);
    const int edge = std::clamp(mEdgeType, 0, kLastEdgeType);
    // The channel only counts when a layer supplies the map, so a bad one is not reported for the
    // cell pattern. The members keep their unclamped values, which lets the message show the
    // numbers as stored.
    if ((mMapType == kMapLayer && channel != mMapChannel) || edge != mEdgeType) {
        mMenuWarning.warn(
            "ZE_Displacement_Map: Map Channel %d or Edge Type %d is out of range; "
            "the nearest is used",
            mMapChannel + 1, mEdgeType + 1);
    }
    // Resolved before the pass begins, so a missing map leaves no pass half set up. It stays null
    // for the cell pattern, which never reads it.
    std::shared_ptr<GLTexture> map;
    if (mMapType == kMapLayer) {
        map = EffectLayerPictureOrClear(*this, mMapLayer, time, input);
        if (!map) return false;
    }
    const Vec2i size = EffectDrawSize(*this);
    const float width = static_cast<float>(size.x);
    const float height = static_cast<float>(size.y);
    // A reference, not a copy: begin() and draw() must act on the member pass that unprepare()
    // later releases.
    EffectPass& pass = mMapType == kMapLayer ? mLayerPass : mPatternPass;
    GLShader* shader = pass.begin(layer, *input, true, false, "videoTexture");
    if (shader == nullptr) return false;
    // The input and the map can differ in orientation, so each gets its own sign, -1 for a picture
    // stored upside down.
    shader->setUniform1f("v_flip", input->upsideDown ? -1.0f : 1.0f);
    if (mMapType == kMapLayer) {
        pass.bindTexture("mapTexture", map->id, 1);
        shader->setUniform1f("m_flip", map->upsideDown ? -1.0f : 1.0f);
        shader->setUniform1i("mapChannel", channel);
    } else {
        // A count of 0 or less would leave no cell to draw, so 0 x 12 is drawn as 1 x 12 and
        // logged.
        const int columns = std::max(mColumns, kMinCells);
        const int rows = std::max(mRows, kMinCells);
        if (columns != mColumns || rows != mRows) {
            mCellWarning.warn("ZE_Displacement_Map: %d x %d cells are drawn as %d x %d", mColumns,
                              mRows, columns, rows);
        }
        shader->setUniform2f("columnsRows", static_cast<float>(columns), static_cast<float>(rows));
        shader->setUniform2f("patternOffset", mOffsetX, mOffsetY);
        shader->setUniform1f("patternRotation", mPatternRotation * kRadians);
        shader->setUniform1f("patternBlur", mBlur);
        shader->setUniform2f("patternRandom", mPositionRandomX, mPositionRandomY);
        // The division is done in double and rounded to float once: a seed of 1234 becomes 0.1234.
        // Converting first would already lose digits for seeds above 2^24, which a float cannot
        // hold exactly.
        shader->setUniform1f(
            "patternRandomSeed",
            static_cast<float>(static_cast<double>(mPositionRandomSeed) / 10000.0));
        shader->setUniform1f("colorRandomSeed",
                             static_cast<float>(static_cast<double>(mColorRandomSeed) / 10000.0));
    }
    // From here on the uniforms are set alike for both programs.
    shader->setUniform1f("mapGamma", mGamma);
    shader->setUniform1f("invertMap", mInvertMap ? 1.0f : 0.0f);
    shader->setUniform1f("showMap", mShowMap ? 1.0f : 0.0f);
    shader->setUniform1f("reflectAmount", mReflect ? 1.0f : 0.0f);
    shader->setUniform2f("displaceOffset", mTranslateX, mTranslateY);
    shader->setUniform2f("displaceCenter", mCenterX, mCenterY);
    shader->setUniform2f("displaceScale", mScaleX, mScaleY);
    shader->setUniform1f("displaceRotation", mRotation * kRadians);
    shader->setUniform1f("displaceAlpha", mDisplaceAlpha);
    // The clamped value is sent, not mEdgeType, which may lie outside the menu.
    shader->setUniform1i("edgeType", edge);
    // The percent value is already a factor, so 50 percent is loaded as 0.5 and reaches the shader
    // as 0.05.
    shader->setUniform1f("chromaticAberration", mChromaticAberration * 0.1f);
    shader->setUniform2f("viewPort", width, height);
    pass.draw();
    return true;
}

// Releases both passes, since either may have drawn if the map type changed between frames.
void DisplacementMap::unprepare() {
    mPatternPass.release();
    mLayerPass.release();
    RenderEffect::unprepare();
}

void DisplacementMap::generateSourceTime(const TimeUnit& time,
                                         std::map<std::string, std::vector<double>>& sourceTimes,
                                         std::set<std::string>& visited) {
    const int64_t ms = ZeSeconds2Milli(time.seconds());
    int32_t mapType = kMapPattern;
    // Read from the stream because mMapType belongs to the last prepared frame, not to this time.
    // The variable starts as kMapPattern, so if no value is written the function ends at the next
    // check.
    KeyframeStream::LoadValueForTime(mParameters.stream(kMapType), ms, mapType, true);
    // The cell pattern reads no other layer, so it adds no source times.
    if (mapType != kMapLayer) return;
    std::string id;
    KeyframeStream::LoadValueForTime(mParameters.stream(kMapLayerId), ms, id);
    EffectLayerSourceTime(*this, getLayerFromParam(id, time), time, sourceTimes, visited);
}

}  // namespace Tolvane::Core
