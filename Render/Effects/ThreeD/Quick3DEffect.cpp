/*
 * Draws two blended 3D models in one shader pass, with map textures, materials, camera and lights
 * fed in as uniforms. prepareForFrame() reads the parameters for a time into the member records
 * and works out bounds and transforms; drawSelf() relies on that state, renders the pictures of
 * the layers in use, has mScene pick a program for the current choices and fills in its uniforms.
 * A model of the layer kind uses one of the two mModelLayers records, and both models may share
 * the same one. generateSourceTime() works apart from the frame state and reads the parameters
 * itself.
 */
#include "Render/Effects/ThreeD/Quick3DEffect.h"

#include <algorithm>
#include <cmath>

#include "Render/Effects/Common/EffectLayerPicture.h"
#include "Render/Effects/ThreeD/Quick3DParameters.h"
#include "Render/Effects/ThreeD/SimpleMeshCamera.h"
#include "Render/Foundation/Math/MathConstants.h"
#include "Render/Foundation/Math/QuaternionT.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/GPU/GLShader.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderCameraLayer.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<Quick3DEffect> Quick3DHelper(Quick3DEffect::kMatchName);

namespace P = Quick3DParameter;

// Half of the height maps' distance range: the smooth blends' width per unit of factor.
constexpr float kBlendWidthScale = Quick3DModelLayerData::kShapeRange * 0.5f;
// The blend width factor per unit of Model Blend Factor.
constexpr float kBlendFactorScale = 0.1f;
// Menu values of Model Blend. These two modes get no extra margin in prepareForFrame(), and the
// mix mode has its own uniform meaning in ComputeSceneUniforms().
constexpr int kBlendUnion = 0;
constexpr int kBlendMix = 5;

// Answers null for a missing owner, an empty id, an owner outside a composition, or a layer that
// is no RenderAVLayer. Callers store the null as "no layer".
RenderAVLayer* LookUpLayer(RenderLayer* own, const std::string& id) {
    if (own == nullptr || id.empty()) return nullptr;
    RenderComp* comp = own->parentComp();
    return comp != nullptr ? dynamic_cast<RenderAVLayer*>(comp->layer(id)) : nullptr;
}

}  // namespace

Quick3DEffect::SceneUniforms Quick3DEffect::ComputeSceneUniforms(int modelBlend, float blendFactor,
                                                                 float renderPrecision,
                                                                 int antiAlias) {
    SceneUniforms u;
    // In mix mode the factor goes through unchanged and the inverse is a neutral 1. In the other
    // modes modelMix is a blend width and the shader gets its reciprocal ready made.
    if (modelBlend == kBlendMix) {
        u.modelMix = blendFactor;
        u.inverseModelMix = 1.0f;
    } else {
        // The lower bound keeps the width, and with it the divisor below, away from zero when the
        // factor is 0. A factor of 0.5 gives w = 0.05 if that lies above the bound.
        const float w = std::max(blendFactor * kBlendFactorScale, kMinBlendWidth);
        u.modelMix = kBlendWidthScale * w;
        u.inverseModelMix = 1.0f / u.modelMix;
    }
    // Precision runs against step length: 1 gives a factor of 1, 0.5 gives 1.45 and 0 gives 1.9.
    u.stepFactor = 1.0f - 0.9f * (renderPrecision - 1.0f);
    // Clamped before it serves as an index. Level 0 means off and has no table entry, so level 1
    // reads entry 0; the table needs kMaxAntiAlias entries.
    const int level = std::clamp(antiAlias, 0, P::kMaxAntiAlias);
    u.enableAntiAlias = level;
    u.antiAliasSamples = level > 0 ? kAntiAliasSamples[level - 1] : 0;
    return u;
}

// Equals the cotangent of half the field of view, the distance at which a picture plane of half
// height 1 fills the view. 90 degrees gives 1, and 60 degrees gives tan 60 = 1.732, a longer lens.
float Quick3DEffect::CameraFovUniform(float fovDegrees) {
    return std::tan((90.0f - fovDegrees * 0.5f) * kDegreesToRadians);
}

Quick3DEffect::Quick3DEffect(RenderLayer* layer) : RenderEffect(layer, kMatchName) {
    mParameters.create(P::Descriptions(), *mStreamGroup);
    mModelLayers[0] = std::make_unique<Quick3DModelLayerData>(layer);
    mModelLayers[1] = std::make_unique<Quick3DModelLayerData>(layer);
}

// The copy gets model layer records of its own, since a unique_ptr cannot be shared. They start
// out on the layer of the copied effect until setParent() points them at the new one.
Quick3DEffect::Quick3DEffect(const Quick3DEffect& other) : RenderEffect(other) {
    RenderLayer* layer = RenderLayer::parentLayerOf(other);
    mModelLayers[0] = std::make_unique<Quick3DModelLayerData>(layer);
    mModelLayers[1] = std::make_unique<Quick3DModelLayerData>(layer);
}

Quick3DEffect::~Quick3DEffect() = default;

// The base call comes first because parentLayerOf() looks up the layer through the parent it sets.
void Quick3DEffect::setParent(RenderPassOwner* parent) {
    RenderEffect::setParent(parent);
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    mModelLayers[0]->setParent(layer);
    mModelLayers[1]->setParent(layer);
}

// Null when the effect has no layer, the layer no composition or the composition no camera.
// prepareForFrame() then keeps an identity transform and drawSelf() uses the default field of
// view.
RenderCameraLayer* Quick3DEffect::camera() const {
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    RenderComp* comp = layer != nullptr ? layer->parentComp() : nullptr;
    return comp != nullptr ? comp->cameraLayer() : nullptr;
}

// Decides whether a model extrudes a layer: null for other model types and for an index outside 0
// and 1. The record remains owned by mModelLayers, and two models with the same index get the same
// pointer.
Quick3DModelLayerData* Quick3DEffect::activeModelLayer(const Quick3DGeometryData& model) const {
    if (model.modelType != Quick3DGeometryData::kLayer) return nullptr;
    if (model.modelLayerIndex != 0 && model.modelLayerIndex != 1) return nullptr;
    return mModelLayers[model.modelLayerIndex].get();
}

// The order matters: parameters and layer records are read first, then the active records are
// chosen, their bounds set from bevel and blend margin, the model transforms built from the
// resulting offsets, and the model bounds updated last.
void Quick3DEffect::prepareForFrame(const TimeUnit& time) {
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    const int64_t ms = ZeSeconds2Milli(time.seconds());
    const P::Reader in(mParameters, ms);

    mCameraTransform.setIdentity();
    if (RenderCameraLayer* cam = camera(); cam != nullptr && layer != nullptr) {
        // Parameters are read in the layer's own time, but the camera and the lights belong to the
        // composition and are asked at the parent time.
        mCameraTransform = cam->getWorldTransform3d(layer->localTimeToParentTime(time));
    }
    mRenderPrecision = in.percent(P::kRenderPrecision);
    mModelBlend = in.menu(P::kModelBlend);
    mModelBlendFactor = in.percent(P::kModelBlendFactor);
    mAntiAlias = in.integer(P::kAntiAlias);

    mModel1.read(in, 0, layer);
    mModel2.read(in, 1, layer);
    mMaterial1.read(mStreamGroup, ms, 0);
    mMaterial2.read(mStreamGroup, ms, 1);
    if (layer != nullptr && layer->parentComp() != nullptr) {
        mLights.readLights(layer->parentComp()->lightLayers(), layer->localTimeToParentTime(time));
    }

    for (int i = 0; i < Quick3DMapLayerData::kCount; ++i) {
        // The parameters of the map slots repeat at a fixed stride, so slot i finds its own by
        // adding stride times i to the ids of slot 0.
        const int o = P::kMapLayerStride * i;
        const std::string id = in.layer(P::kMapLayer + o);
        if (id.empty()) continue;
        Quick3DMapLayerData::Parm parm;
        parm.layer = LookUpLayer(layer, id);
        parm.mode = in.menu(P::kMapMode + o);
        parm.scaleX = in.percent(P::kMapScaleX + o);
        parm.scaleY = in.percent(P::kMapScaleY + o);
        parm.offsetX = in.percent(P::kMapOffsetX + o);
        parm.offsetY = in.percent(P::kMapOffsetY + o);
        mMapLayers[i].read(parm);
    }
    for (int i = 0; i < 2; ++i) {
        const int o = P::kModelLayerStride * i;
        const std::string id = in.layer(P::kMLLayer + o);
        if (id.empty()) continue;
        Quick3DModelLayerData::Parm parm;
        parm.layer = LookUpLayer(layer, id);
        if (parm.layer != nullptr && (parm.layer->layerKind() == RenderLayer::kKindText ||
                                      parm.layer->layerKind() == RenderLayer::kKindShape)) {
            parm.layer->prepareForFrame(time);
        }
        parm.quality = in.menu(P::kMLQuality + o);
        parm.smooth = in.number(P::kMLSmooth + o);
        parm.faceChannel = in.menu(P::kMLFaceChannel + o);
        parm.faceEdgeMixWidth = in.number(P::kMLFaceEdgeMixWidth + o);
        parm.faceSmooth = in.number(P::kMLFaceSmooth + o);
        mModelLayers[i]->read(parm);
    }

    mActive1 = activeModelLayer(mModel1);
    mActive2 = activeModelLayer(mModel2);
    // Smooth blends reach beyond the models' outlines, so the height map window grows with the
    // factor: 0.5 adds half of kShapeRange on top of the bevel. Union and mix add nothing.
    const float blendMargin = mModelBlend != kBlendUnion && mModelBlend != kBlendMix
                                  ? mModelBlendFactor * Quick3DModelLayerData::kShapeRange
                                  : 0.0f;
    Vec2T<float> offset(0.0f, 0.0f);
    if (mActive1 != nullptr) {
        float margin = mModel1.maxBevelSize();
        // A record shared by both models has one window, which must fit the larger bevel: sizes 10
        // and 25 give 25 before the blend margin. The second block below then leaves that record's
        // bounds alone.
        if (mActive2 == mActive1) margin = std::max(margin, mModel2.maxBevelSize());
        mActive1->updateBounds(margin + blendMargin);
        offset = mActive1->offset();
    }
    mModel1.updateTransform(offset);
    offset = Vec2T<float>(0.0f, 0.0f);
    if (mActive2 != nullptr && mActive2 != mActive1) {
        mActive2->updateBounds(mModel2.maxBevelSize() + blendMargin);
        offset = mActive2->offset();
    }
    mModel2.updateTransform(offset);
    mModel1.updateBounds(mActive1);
    mModel2.updateBounds(mActive2);
    RenderEffect::prepareForFrame(time);
}

// Collects the settings that select the scene program, as opposed to the values written as
// uniforms. A model without content counts as absent here by the same empty() test with which
// drawSelf() chooses submitEmpty(), so the two must stay in step.
Quick3DSceneChoices Quick3DEffect::sceneChoices() const {
    Quick3DSceneChoices c;
    const Quick3DGeometryData* models[2] = {&mModel1, &mModel2};
    const Quick3DModelLayerData* active[2] = {mActive1, mActive2};
    for (int i = 0; i < 2; ++i) {
        const Quick3DGeometryData& m = *models[i];
        c.modelPresent[i] = !m.empty(active[i]);
        c.hole[i] = m.holeEnabled;
        c.bend[i] = m.bendEnabled;
        c.bendAxis[i] = m.bendAxis;
        c.decay[i] = m.decayEnabled;
        c.modelType[i] = m.modelType;
    }
    c.blend = mModelBlend;
    c.materials[0] = mMaterial1.choices();
    c.materials[1] = mMaterial2.choices();
    return c;
}

// Renders a layer's picture at most once per draw, however many maps and models name it. A null
// result is cached as well, so a layer that gave no picture is not tried again until the next
// draw. The cache belongs to the caller and ends with the draw.
std::shared_ptr<GLTexture> Quick3DEffect::getTextureRefWithLayerID(
    std::map<std::string, std::shared_ptr<GLTexture>>& cache, const std::string& layerId,
    std::shared_ptr<GLTexture> input, const TimeUnit& time) {
    auto known = cache.find(layerId);
    if (known != cache.end()) return known->second;
    std::shared_ptr<GLTexture> texture = EffectLayerPicture(*this, layerId, time, input);
    cache.emplace(layerId, texture);
    return texture;
}

// Layer pictures and height maps are made before the scene pass begins, because they render into
// targets of their own. A false return means that nothing was drawn by the scene pass.
bool Quick3DEffect::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) {
    if (!input) return false;
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    if (layer == nullptr) return false;
    std::map<std::string, std::shared_ptr<GLTexture>> cache;
    for (Quick3DMapLayerData& map : mMapLayers) {
        if (map.layer == nullptr) continue;
        map.texture = getTextureRefWithLayerID(cache, map.layer->layerID(), input, time);
    }
    // An active record exists only for a layer model; when both models extrude the same layer,
    // its field is made once.
    Quick3DModelLayerData* active[2] = {mActive1, mActive2 == mActive1 ? nullptr : mActive2};
    for (Quick3DModelLayerData* ml : active) {
        if (ml == nullptr || ml->sourceLayer() == nullptr) continue;
        ml->draw(getTextureRefWithLayerID(cache, ml->sourceLayer()->layerID(), input, time));
    }

    // Must precede shader(), which hands out the program for the choices given here.
    mScene.prepare(sceneChoices());
    mModel1.dirty = false;
    mModel2.dirty = false;
    // A program that does not build is reported once by the scene; the input then passes.
    const std::shared_ptr<GLShader> shared = mScene.shader();
    GLShader* program = nullptr;
    if (shared) {
        mPass.setOwnedProgram(shared, kMatchName);
        program = mPass.beginWithoutInput(layer, true, false);
    }
    if (program == nullptr) {
        // The map textures serve a single draw. They are released on this exit as on the normal
        // one, so that the records do not hold GPU memory between frames.
        for (Quick3DMapLayerData& map : mMapLayers) map.texture.reset();
        return false;
    }

    int w = 0;
    int h = 0;
    SimpleMeshWorkingSize(*this, *layer, w, h);
    program->setUniform2f("viewSize", static_cast<float>(w), static_cast<float>(h));

    Vec3T<float> eye;
    QuaternionT<float> rotation;
    Vec3T<float> scale;
    // The shader takes the eye position and the rotation separately; the scale of the camera's
    // transform is dropped. The identity set without a camera puts the eye at the origin with no
    // rotation.
    mCameraTransform.decompose(eye, rotation, scale);
    Mat4T<float> cameraRotation;
    cameraRotation.setWithQuaternion(rotation);
    RenderCameraLayer* cam = camera();
    const float fov = cam != nullptr ? cam->getFov() : RenderCameraLayer::kDefaultFov;
    program->setUniform1f("camera.fov", CameraFovUniform(fov));
    program->setUniform3f("camera.eyePos", eye);
    program->setUniformMatrix4f("camera.cameraRotation", cameraRotation);

    // Texture units are handed out in the order of use: models first, then maps. An empty model or
    // map takes none, while a model with content takes one whatever its type. With model 1 empty,
    // model 2 gets unit 0 and the first two maps in use get 1 and 2.
    int unit = 0;
    if (mModel1.empty(mActive1)) {
        Quick3DGeometryData::submitEmpty(*program, 0);
    } else {
        mModel1.submit(*program, 0, unit++, mActive1);
    }
    if (mModel2.empty(mActive2)) {
        Quick3DGeometryData::submitEmpty(*program, 1);
    } else {
        mModel2.submit(*program, 1, unit++, mActive2);
    }
    const SceneUniforms u =
        ComputeSceneUniforms(mModelBlend, mModelBlendFactor, mRenderPrecision, mAntiAlias);
    program->setUniform1f("modelMix", u.modelMix);
    program->setUniform1f("inverseModelMix", u.inverseModelMix);
    for (int i = 0; i < Quick3DMapLayerData::kCount; ++i) {
        if (mMapLayers[i].empty()) continue;
        mMapLayers[i].submit(*program, i, unit++);
    }
    mMaterial1.submit(shared, 0);
    mMaterial2.submit(shared, 1);
    mLights.submit(shared);
    program->setUniform1f("stepFactor", u.stepFactor);
    program->setUniform1i("enableAntiAlias", u.enableAntiAlias);
    // Without anti-aliasing the sample count is left unwritten, and enableAntiAlias is 0.
    if (u.antiAliasSamples > 0) program->setUniform1i("antiAliasSamples", u.antiAliasSamples);
    mPass.draw();
    for (Quick3DMapLayerData& map : mMapLayers) map.texture.reset();
    return true;
}

// Drops the records' resources and the pass's hold on the scene program before the base class does
// its own part.
void Quick3DEffect::unprepare() {
    mModelLayers[0]->unprepare();
    mModelLayers[1]->unprepare();
    for (Quick3DMapLayerData& map : mMapLayers) map.unprepare();
    mPass.setOwnedProgram(nullptr, kMatchName);
    RenderEffect::unprepare();
}

// Passes the request on to the layers this effect draws from, so that they report their source
// times too. The given time is the parent's: it is converted to local time for reading the
// parameters and handed to the other layers unchanged.
void Quick3DEffect::generateSourceTime(const TimeUnit& time,
                                       std::map<std::string, std::vector<double>>& sourceTimes,
                                       std::set<std::string>& visited) {
    RenderLayer* own = RenderLayer::parentLayerOf(*this);
    if (own == nullptr) return;
    const P::Reader in(mParameters, ZeSeconds2Milli(own->parentTimeToLocalTime(time).seconds()));
    // A set, so a layer named by several maps or models is asked once.
    std::set<std::string> ids;
    for (int i = 0; i < Quick3DMapLayerData::kCount; ++i) {
        ids.insert(in.layer(P::kMapLayer + P::kMapLayerStride * i));
    }
    for (int model = 0; model < 2; ++model) {
        const int o = model == 0 ? 0 : P::kModelStride;
        // The same conditions as in activeModelLayer(): a model layer slot matters here if a model
        // of the layer kind selects it. A change to one place needs the other changed too.
        if (in.menu(P::kModelType + o) != Quick3DGeometryData::kLayer) continue;
        const int which = in.menu(P::kModelLayer + o);
        if (which == 0 || which == 1) {
            ids.insert(in.layer(P::kMLLayer + P::kModelLayerStride * which));
        }
    }
    for (const std::string& id : ids) {
        auto* layer = dynamic_cast<RenderAVLayer*>(getLayerFromParam(id, time));
        // A map or model may name the very layer that carries the effect; that one is left out,
        // which keeps the request from coming back to it from here.
        if (layer != nullptr && layer != own) layer->generateSourceTime(time, sourceTimes, visited);
    }
}

}  // namespace Tolvane::Core
