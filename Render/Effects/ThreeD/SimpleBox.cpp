/*
 * Draws a cube whose six faces carry layer pictures and can swing open into a flat net.
 * prepareForFrame loads the parameters, brings the face records up to date and empties the mesh to
 * ask for a new one. drawSelf then gathers the pictures, works out the matrix, has buildGeometry
 * refill an empty mesh and sort it, and draws one triangle at a time. Empty mIndices or mVertices
 * are thus the signal that passes between the two methods. GL objects are made while drawing and
 * dropped by releaseGL; the mesh vectors outlive them.
 */
#include "Render/Effects/ThreeD/SimpleBox.h"

#include <algorithm>
#include <cmath>

#include "Render/Effects/Common/EffectLayerPicture.h"
#include "Render/Foundation/Math/EulerT.h"
#include "Render/Foundation/Math/QuaternionT.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLShaderManager.h"
#include "Render/GPU/Renderbuffer.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

namespace Tolvane::Core {

namespace {

// A namespace-scope object, so it is constructed during static initialisation and ties the class
// to its match name without a call from elsewhere in the file.
RenderEffectRegistrar<SimpleBox> SimpleBoxHelper(SimpleBox::kMatchName);

constexpr float kHalfPi = 1.5707963f;
// An unfold change smaller than this keeps the mesh.
constexpr float kUnfoldEpsilon = 1e-6f;

// Row offsets inside a face's block of three.
enum FaceRow { kVisibleRow = 0, kLayerRow = 1, kFoldRow = 2 };

// The corners of each generation slot (faces 4, 5, 0, 1, 2, 3) as signs of s.
constexpr int kSlotFaces[SimpleBox::kFaceCount] = {4, 5, 0, 1, 2, 3};
// The four corners run around the face's edge, so corners 0 and 2 are opposite and the triangles
// 0-1-2 and 2-3-0 fill the square. Another order would make the triangles overlap or leave a gap.
constexpr float kCorners[SimpleBox::kFaceCount][4][3] = {
    {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{1, 1, -1}, {1, 1, 1}, {1, -1, 1}, {1, -1, -1}},
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},
    {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
};
// Indexed by corner, in step with kCorners. On the four upright faces corners 0 and 1 are the
// upper ones, so v = 1 is the top edge; on faces 2 and 3 v = 1 lies at z = -s.
constexpr float kCornerUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};

// T(hinge) . R(angle about the x or z axis) . T(-hinge).
Mat4T<float> hingeMatrix(bool aboutX, const Vec3T<float>& hinge, float angle) {
    QuaternionT<float> q;
    q.setWithEuler(aboutX ? EulerT<float>(angle, 0.0f, 0.0f) : EulerT<float>(0.0f, 0.0f, angle));
    Mat4T<float> rotation;
    rotation.setWithQuaternion(q);
    Mat4T<float> m;
    m.translate(hinge);
    // The product acts from right to left: the hinge is moved to the origin, the turn is made
    // there, and the hinge is moved back. Points on the hinge line therefore stay put and the face
    // remains joined to its neighbour.
    m = m * rotation;
    m.translate(-hinge.x, -hinge.y, -hinge.z);
    return m;
}

}  // namespace

// The order of the rows is part of the contract: faceStream finds a stream by its position in this
// table, not by the row's number. The first 18 rows must stay in groups of Visible, Layer, Fold
// for faces 0 to 5, and the rest must match the Parameter enum. Percent rows fill fraction fields,
// so 100 arrives as 1.0.
const ParameterTable<SimpleBox>& SimpleBox::Parameters() {
    using Row = ParameterTable<SimpleBox>::Row;
    static const ParameterTable<SimpleBox> table({
        Row::Checkbox(3, "Visible", &SimpleBox::mVisible0, true),
        Row::Layer(4, "Layer", &SimpleBox::mLayer0),
        Row::Percent(5, "Fold", &SimpleBox::mFold0, 100.0),
        Row::Checkbox(8, "Visible", &SimpleBox::mVisible1, true),
        Row::Layer(9, "Layer", &SimpleBox::mLayer1),
        Row::Percent(10, "Fold", &SimpleBox::mFold1, 100.0),
        Row::Checkbox(13, "Visible", &SimpleBox::mVisible2, true),
        Row::Layer(14, "Layer", &SimpleBox::mLayer2),
        Row::Percent(15, "Fold", &SimpleBox::mFold2, 100.0),
        Row::Checkbox(18, "Visible", &SimpleBox::mVisible3, true),
        Row::Layer(19, "Layer", &SimpleBox::mLayer3),
        Row::Percent(20, "Fold", &SimpleBox::mFold3, 100.0),
        Row::Checkbox(23, "Visible", &SimpleBox::mVisible4, true),
        Row::Layer(24, "Layer", &SimpleBox::mLayer4),
        Row::Percent(25, "Fold", &SimpleBox::mFold4, 100.0),
        Row::Checkbox(28, "Visible", &SimpleBox::mVisible5, true),
        Row::Layer(29, "Layer", &SimpleBox::mLayer5),
        Row::Percent(30, "Fold", &SimpleBox::mFold5, 100.0),
        Row::Percent(34, "UV Offset X", &SimpleBox::mUvOffsetX, 0.0),
        Row::Percent(35, "UV Offset Y", &SimpleBox::mUvOffsetY, 0.0),
        Row::Percent(36, "UV Scale X", &SimpleBox::mUvScaleX, 100.0),
        Row::Percent(37, "UV Scale Y", &SimpleBox::mUvScaleY, 100.0),
        Row::Number(40, "Position X", &SimpleBox::mPositionX, 0.0),
        Row::Number(41, "Position Y", &SimpleBox::mPositionY, 0.0),
        Row::Number(42, "Position Z", &SimpleBox::mPositionZ, 0.0),
        Row::Number(45, "Rotation X", &SimpleBox::mRotationX, 0.0),
        Row::Number(46, "Rotation Y", &SimpleBox::mRotationY, 0.0),
        Row::Number(47, "Rotation Z", &SimpleBox::mRotationZ, 0.0),
        Row::Percent(50, "Scale X", &SimpleBox::mScaleX, 100.0),
        Row::Percent(51, "Scale Y", &SimpleBox::mScaleY, 100.0),
        Row::Percent(52, "Scale Z", &SimpleBox::mScaleZ, 100.0),
    });
    return table;
}

SimpleBox::SimpleBox(RenderLayer* layer) : RenderEffect(layer, kMatchName), mCamera(layer) {
    Parameters().create(*mStreamGroup, mParameters);
    mDefaultLayerId = layer != nullptr ? layer->layerID() : std::string();
    for (int face = 0; face < kFaceCount; ++face) {
        // A flag and a layer id have no values in between, so these streams hold each key until
        // the next.
        if (auto visible = visibleStream(face)) visible->setHoldOnly(true);
        if (auto id = layerStream(face)) {
            id->setHoldOnly(true);
            // The table's Layer rows have no default of their own; it depends on the layer and is
            // set for each instance here.
            id->setDefaultValue(PropertyValue(mDefaultLayerId));
        }
    }
    SimpleMeshCamera::RegisterProgram(layer, kMatchName);
}

// The face records, the mesh and the GL names are not copied. They start from their member
// defaults, so the copy makes its own buffers and never deletes those of the original. The default
// layer id is copied because prepareForFrame compares against it.
SimpleBox::SimpleBox(const SimpleBox& other)
    : RenderEffect(other), mCamera(other.mCamera), mDefaultLayerId(other.mDefaultLayerId) {}

SimpleBox::~SimpleBox() { releaseGL(); }

// Finds a stream by row position. Fold of face 2 is 0 + 3 * 2 + 2 = 8, the ninth row, whose number
// in the table is 15. An out-of-range face gives null, which the constructor checks for.
std::shared_ptr<KeyframeStream> SimpleBox::faceStream(int face, int which) const {
    if (face < 0 || face >= kFaceCount) return nullptr;
    return mParameters.stream(static_cast<size_t>(kFaceRows + 3 * face + which));
}

std::shared_ptr<KeyframeStream> SimpleBox::visibleStream(int face) const {
    return faceStream(face, kVisibleRow);
}
std::shared_ptr<KeyframeStream> SimpleBox::layerStream(int face) const {
    return faceStream(face, kLayerRow);
}
std::shared_ptr<KeyframeStream> SimpleBox::foldStream(int face) const {
    return faceStream(face, kFoldRow);
}

// Must run before drawSelf: it sets the edge, the visibility, the layer ids and the unfolds that
// the draw relies on. It touches no GL objects and only marks the mesh for regeneration.
void SimpleBox::prepareForFrame(const TimeUnit& time) {
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    if (layer != nullptr) {
        const Vec2i& base = layer->layerSizeExtendData().baseSize;
        // Half of the shorter side, cut to a whole number: a 1920 by 1081 layer gives 540.5 and so
        // an edge of 540.
        const int32_t edge =
            static_cast<int32_t>(static_cast<float>(std::min(base.x, base.y)) * 0.5f);
        if (edge != mEdge) {
            mEdge = edge;
            // Emptying the vectors makes buildGeometry generate the cube again at the new size.
            mIndices.clear();
            mVertices.clear();
        }
    }
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    const bool visible[kFaceCount] = {mVisible0, mVisible1, mVisible2,
                                      mVisible3, mVisible4, mVisible5};
    const std::string* ids[kFaceCount] = {&mLayer0, &mLayer1, &mLayer2,
                                          &mLayer3, &mLayer4, &mLayer5};
    const float fold[kFaceCount] = {mFold0, mFold1, mFold2, mFold3, mFold4, mFold5};
    bool rebuild = false;
    for (int i = 0; i < kFaceCount; ++i) {
        FaceRecord& face = mFaces[i];
        face.visible = visible[i];
        face.layerId = *ids[i];
        // The default names the layer the effect was made on: whatever id that layer is given
        // later (a template names its layers after making their effects), or the layer a copy
        // was moved to, the default is the own layer.
        if (layer != nullptr && !face.layerId.empty() && face.layerId == mDefaultLayerId) {
            face.layerId = layer->layerID();
        }
        // Fold counts how far the face is closed, the geometry how far it is open: a Fold of 75
        // percent is 0.75 here and gives an unfold of 0.25.
        const float unfold = 1.0f - fold[i];
        // The stored value changes only when the difference passes the epsilon, so a run of tiny
        // changes adds up until it counts.
        if (std::fabs(unfold - face.unfold) > kUnfoldEpsilon) {
            face.unfold = unfold;
            if (face.visible && !face.layerId.empty()) rebuild = true;
        }
    }
    if (rebuild) {
        mIndices.clear();
        mVertices.clear();
    }
    RenderEffect::prepareForFrame(time);
}

// Builds the mesh from its arguments alone. Each face has four vertices of its own, though cube
// corners coincide, because its texture coordinates and its movement differ from those of its
// neighbours.
void SimpleBox::generateBox(int edge, const float unfold[kFaceCount],
                            std::vector<PointData>& vertices, std::vector<uint32_t>& indices,
                            std::vector<int32_t>& faceNumbers) {
    const float s = static_cast<float>(edge) * 0.5f;
    vertices.resize(kVertexCount);
    indices.clear();
    faceNumbers.clear();
    Mat4T<float> matrices[kFaceCount];
    // A full unfold is a quarter turn, and the signs make the faces open outwards. With an edge of
    // 540, s is 270 and the upper edge of face 0 goes from (x, 270, 270) to (x, -270, 810), level
    // with face 3.
    matrices[0] = hingeMatrix(true, Vec3T<float>(0, -s, s), unfold[0] * kHalfPi);
    matrices[1] = hingeMatrix(true, Vec3T<float>(0, -s, -s), -unfold[1] * kHalfPi);
    // Face 2 hangs on face 1, so it first turns about their shared edge and then follows the
    // movement of face 1; matrices[1] must be ready by now. Fully open, its far edge goes from z =
    // s to z = -5s. matrices[3] keeps its initial value, as face 3 is the fixed base, and
    // unfold[3] is not used.
    matrices[2] = matrices[1] * hingeMatrix(true, Vec3T<float>(0, s, -s), -unfold[2] * kHalfPi);
    matrices[4] = hingeMatrix(false, Vec3T<float>(-s, -s, 0), unfold[4] * kHalfPi);
    matrices[5] = hingeMatrix(false, Vec3T<float>(s, -s, 0), -unfold[5] * kHalfPi);
    for (int slot = 0; slot < kFaceCount; ++slot) {
        const int face = kSlotFaces[slot];
        for (int corner = 0; corner < 4; ++corner) {
            const float* c = kCorners[slot][corner];
            const Vec3T<float> p = matrices[face].mult(Vec3T<float>(c[0] * s, c[1] * s, c[2] * s));
            vertices[static_cast<size_t>(4 * slot + corner)] = {p.x, p.y, p.z, kCornerUV[corner][0],
                                                                kCornerUV[corner][1]};
        }
        // First vertex of the slot. Slot 2 holds face 0 and starts at 8, giving the indices 8, 9,
        // 10 and 10, 11, 8; the face number is stored twice, once per triangle.
        const uint32_t k = static_cast<uint32_t>(4 * slot);
        faceNumbers.push_back(face);
        faceNumbers.push_back(face);
        for (uint32_t i : {k, k + 1, k + 2, k + 2, k + 3, k}) indices.push_back(i);
    }
}

// Permutes the indices and face numbers in place and leaves the vertices alone, so an already
// sorted mesh can be sorted again for the next matrix. Blending depends on this order, since a
// nearer face has to be laid over a farther one.
void SimpleBox::sortTriangles(const Mat4T<float>& mvp, const std::vector<PointData>& vertices,
                              std::vector<uint32_t>& indices, std::vector<int32_t>& faceNumbers) {
    // The smaller count keeps both lists within bounds if they do not match.
    const size_t triangles = std::min(indices.size() / 3, faceNumbers.size());
    std::vector<Face> faces(triangles);
    for (size_t t = 0; t < triangles; ++t) {
        Vec3T<float> centroid(0, 0, 0);
        Face& f = faces[t];
        for (int k = 0; k < 3; ++k) {
            f.index[k] = indices[3 * t + static_cast<size_t>(k)];
            const PointData& p = vertices[f.index[k]];
            centroid.x += p.x;
            centroid.y += p.y;
            centroid.z += p.z;
        }
        f.face = faceNumbers[t];
        f.depth = mvp.mult(centroid * (1.0f / 3.0f)).z;
    }
    // std::sort does not keep the order of equal elements, so triangles of equal depth may come
    // out either way round.
    std::sort(faces.begin(), faces.end(), FaceSort);
    for (size_t t = 0; t < triangles; ++t) {
        for (int k = 0; k < 3; ++k) indices[3 * t + static_cast<size_t>(k)] = faces[t].index[k];
        // The face number moves with its triangle; drawSelf uses it to choose the texture, and a
        // mismatch would put pictures on the wrong faces.
        faceNumbers[t] = faces[t].face;
    }
}

// Needs mMvp and both buffer names set by drawSelf. It leaves the two buffers bound, and the
// attribute pointers and draw calls that follow depend on that.
void SimpleBox::buildGeometry() {
    if (mIndices.empty() || mVertices.empty()) {
        const float unfold[kFaceCount] = {mFaces[0].unfold, mFaces[1].unfold, mFaces[2].unfold,
                                          mFaces[3].unfold, mFaces[4].unfold, mFaces[5].unfold};
        generateBox(mEdge, unfold, mVertices, mIndices, mFaceNumbers);
    }
    // Sorted on each draw, even with an unchanged mesh, because a moving camera or model changes
    // the depths. The index data is therefore uploaded anew as well.
    sortTriangles(mMvp, mVertices, mIndices, mFaceNumbers);
    OpenGLSuite* gl = Driver::GL();
    gl->glBindBuffer(GL_ARRAY_BUFFER, mVertexBuffer);
    gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mVertices.size() * sizeof(PointData)),
                     mVertices.data(), GL_STATIC_DRAW);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mIndexBuffer);
    gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(mIndices.size() * sizeof(uint32_t)), mIndices.data(),
                     GL_STATIC_DRAW);
}

// Gives each shown face its picture and clears the others. There are two ways to have no picture:
// a transparent texture is still passed on to be drawn, while a null one makes drawSelf skip the
// face.
void SimpleBox::collectFaceTextures(const std::shared_ptr<GLTexture>& input,
                                    const TimeUnit& localTime) {
    RenderLayer* own = RenderLayer::parentLayerOf(*this);
    if (own == nullptr) return;
    const TimeUnit parentTime = own->localTimeToParentTime(localTime);
    // One entry per layer id, so a layer shown on several faces has its picture fetched once. Null
    // results are kept too and are not asked for again.
    std::map<std::string, std::shared_ptr<GLTexture>> looked;
    for (FaceRecord& face : mFaces) {
        face.texture.reset();
        if (!face.visible || face.layerId.empty()) continue;
        auto known = looked.find(face.layerId);
        if (known != looked.end()) {
            face.texture = known->second;
            continue;
        }
        // Stays in place when this is a sub-effect or when the id finds no layer.
        std::shared_ptr<GLTexture> texture = SimpleMeshTransparent(*own);
        if (!isSubEffect() && getLayerFromParam(face.layerId, parentTime) != nullptr) {
            // A layer that shows no picture leaves the face out.
            texture = EffectLayerPicture(*this, face.layerId, localTime, input);
            // An adjustment layer that names itself gets the transparent texture instead of null,
            // so its faces are not left out.
            if (texture == nullptr && own->isAdjustmentLayer() && face.layerId == own->layerID()) {
                texture = SimpleMeshTransparent(*own);
            }
        }
        face.texture = texture;
        looked.emplace(face.layerId, texture);
    }
}

// Returns true when a depth buffer of exactly this size is ready. The name is zeroed before
// anything can fail, so after a failure the next call tries again instead of taking the stored
// size as valid.
bool SimpleBox::ensureDepthBuffer(int width, int height) {
    if (mDepthBuffer != 0 && width == mDepthWidth && height == mDepthHeight) return true;
    OpenGLSuite* gl = Driver::GL();
    if (mDepthBuffer != 0) gl->glDeleteRenderbuffers(1, &mDepthBuffer);
    mDepthBuffer = 0;
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    std::shared_ptr<GLGlobalSettings> settings =
        layer != nullptr ? layer->glGlobalSettings() : nullptr;
    if (!settings) return false;
    mDepthBuffer =
        NewRenderbuffer(DepthOnlyFormat(settings.get(), GL_DEPTH_COMPONENT16), width, height);
    mDepthWidth = width;
    mDepthHeight = height;
    return mDepthBuffer != 0;
}

// Returns true in all cases, also when the layer, a manager or the destination is missing and
// nothing is drawn. Changed GL state is put back at the end, so new code must not return between
// save and restore.
bool SimpleBox::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) {
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    if (layer == nullptr) return true;
    std::shared_ptr<GLGlobalSettings> settings = layer->glGlobalSettings();
    std::shared_ptr<GLFrameBufferManager> destinations = layer->frameBufferManager();
    std::shared_ptr<GLShaderManager> shaders = layer->shaderManager();
    if (!settings || !destinations || !shaders) return true;
    std::shared_ptr<GLRenderDestination> destination = destinations->currentDestination();
    if (!destination) return true;
    OpenGLSuite* gl = Driver::GL();
    // The two buffers are made and released together, so testing one is enough.
    if (mVertexBuffer == 0) {
        gl->glGenBuffers(1, &mVertexBuffer);
        gl->glGenBuffers(1, &mIndexBuffer);
    }
    // Done before the destination is bound below, so whatever binding the fetching of pictures
    // leaves behind is replaced before the cube is drawn.
    collectFaceTextures(input, time);
    const TimeUnit parentTime = layer->localTimeToParentTime(time);

    int w = 0;
    int h = 0;
    SimpleMeshWorkingSize(*this, *layer, w, h);
    mModel = SimpleMeshCamera::modelMatrix(Vec3T<float>(mPositionX, mPositionY, mPositionZ),
                                           Vec3T<float>(mRotationX, mRotationY, mRotationZ),
                                           Vec3T<float>(mScaleX, mScaleY, mScaleZ));
    // The model matrix stands on the right and acts first: mesh space to composition space, then
    // through the camera. It has to be ready before buildGeometry, which sorts by it.
    mMvp = mCamera.viewProjection(*layer, parentTime, w, w, h) * mModel;

    buildGeometry();
    destination->save();
    // Without a depth buffer the drawing goes on, and the sorted order alone decides what covers
    // what.
    if (ensureDepthBuffer(destination->width(), destination->height())) {
        destination->setAttachment(GL_DEPTH_ATTACHMENT, static_cast<int32_t>(mDepthBuffer), false);
        destination->setDepthBufferEnable(true);
    }
    destinations->useCurrentDestination(false);
    // Binding enables the depth test only when it attaches the buffer anew: switch it on here.
    gl->glEnable(GL_DEPTH_TEST);
    gl->glDepthFunc(GL_LESS);
    gl->glClearDepthf(1.0f);
    gl->glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    // Clears even when no face or program is available, so the result is then empty and not left
    // over from earlier drawing.
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    settings->enableBlend();
    // Alpha has factors of its own so that it is not multiplied by itself. A texel of colour 1.0
    // and alpha 0.5 over the cleared target leaves colour 0.5 and alpha 0.5; with GL_SRC_ALPHA for
    // both, alpha would be 0.25.
    gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    // Kept after the first success. If the manager does not have the program, it is registered
    // again and asked for once more.
    if (!mProgram) mProgram = shaders->getShader(kMatchName);
    if (!mProgram) {
        SimpleMeshCamera::RegisterProgram(layer, kMatchName);
        mProgram = shaders->getShader(kMatchName);
    }
    if (mProgram) mProgram->buildShader();
    if (mProgram && mProgram->linked()) {
        mProgram->useProgram();
        const char* base = nullptr;
        gl->glEnableVertexAttribArray(0);
        gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(PointData), base);
        gl->glEnableVertexAttribArray(1);
        // u and v follow three 4-byte floats, hence the offset of 12 in a PointData of 20 bytes.
        // Both pointers refer to the vertex buffer that buildGeometry left bound.
        gl->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(PointData), base + 12);
        mProgram->setUniform2f("uvScale", mUvScaleX, mUvScaleY);
        mProgram->setUniform2f("uvOffset", mUvOffsetX, mUvOffsetY);
        mProgram->setUniformMatrix4f("mvp", mMvp);
        const size_t triangles = std::min(mFaceNumbers.size(), mIndices.size() / 3);
        // One call per triangle, because sorting can place triangles of different faces between
        // each other and each face has its own texture.
        for (size_t i = 0; i < triangles; ++i) {
            const FaceRecord& face = mFaces[mFaceNumbers[i]];
            if (!face.visible || face.layerId.empty() || !face.texture || face.texture->id == 0) {
                continue;
            }
            mProgram->setUniformTexture("videoTexture", GL_TEXTURE_2D, face.texture->id, 0);
            mProgram->setUniform1f("flip", face.texture->upsideDown ? 1.0f : 0.0f);
            // The offset is in bytes: three 4-byte indices per triangle, so triangle 5 starts at
            // byte 60, which is index 15.
            gl->glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT,
                               reinterpret_cast<const void*>(12 * i));
        }
        gl->glDisableVertexAttribArray(0);
        gl->glDisableVertexAttribArray(1);
    } else if (mProgram) {
        ZELogError("%s: the mesh program does not build; the layer is left transparent",
                   kMatchName);
    }
    // Drops the references so that the effect does not hold on to the layers' pictures between
    // frames.
    for (FaceRecord& face : mFaces) face.texture.reset();
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    settings->disableBlend();
    // Depth test and function belong to the whole context; later drawing would otherwise inherit
    // the settings made here.
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDepthFunc(GL_LEQUAL);
    destination->restore();
    return true;
}

// Can be called repeatedly: the names are zeroed after deletion, so a second call returns early.
// The zeros also make drawSelf and ensureDepthBuffer create new objects if the effect is used
// again.
void SimpleBox::releaseGL() {
    mProgram.reset();
    if (mVertexBuffer == 0 && mIndexBuffer == 0 && mDepthBuffer == 0) return;
    OpenGLSuite* gl = Driver::GL();
    if (gl == nullptr) return;
    if (mVertexBuffer != 0) gl->glDeleteBuffers(1, &mVertexBuffer);
    if (mIndexBuffer != 0) gl->glDeleteBuffers(1, &mIndexBuffer);
    if (mDepthBuffer != 0) gl->glDeleteRenderbuffers(1, &mDepthBuffer);
    mVertexBuffer = 0;
    mIndexBuffer = 0;
    mDepthBuffer = 0;
    mDepthWidth = 0;
    mDepthHeight = 0;
}

void SimpleBox::unprepare() {
    releaseGL();
    RenderEffect::unprepare();
}

// Passes the request on to the other layers whose pictures the faces show at this time. The time
// given is the parent's, so it is converted for the effect's own keyframes but passed on unchanged
// to the layers.
void SimpleBox::generateSourceTime(const TimeUnit& time,
                                   std::map<std::string, std::vector<double>>& sourceTimes,
                                   std::set<std::string>& visited) {
    RenderLayer* own = RenderLayer::parentLayerOf(*this);
    if (own == nullptr) return;
    // Fills the same fields that drawSelf reads for position, rotation, scale and UV, so they hold
    // the values of whichever load ran last. The face records are not touched.
    Parameters().load(mParameters, ZeSeconds2Milli(own->parentTimeToLocalTime(time).seconds()),
                      *this);
    const bool visible[kFaceCount] = {mVisible0, mVisible1, mVisible2,
                                      mVisible3, mVisible4, mVisible5};
    const std::string* ids[kFaceCount] = {&mLayer0, &mLayer1, &mLayer2,
                                          &mLayer3, &mLayer4, &mLayer5};
    for (int i = 0; i < kFaceCount; ++i) {
        // The default id stands for the own layer and can be skipped without a lookup. The
        // comparison of layer ids below catches the own layer when it is named by its present id.
        if (!visible[i] || ids[i]->empty() || *ids[i] == mDefaultLayerId) continue;
        auto* layer = dynamic_cast<RenderAVLayer*>(getLayerFromParam(*ids[i], time));
        if (layer != nullptr && layer->layerID() != own->layerID()) {
            layer->generateSourceTime(time, sourceTimes, visited);
        }
    }
}

}  // namespace Tolvane::Core
