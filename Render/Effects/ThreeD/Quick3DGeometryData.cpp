/*
 * Turns one model's sampled parameters into a placement matrix, a padded bound box in model space
 * and a set of uniforms for the ray-marching program. read comes first, because updateTransform
 * needs the link matrix it fetches and updateBounds needs the shape sizes it stores; submit then
 * sends what these left in the members. A bent model's box is found by pushing its corners through
 * the curve mapping, so a change to that mapping also moves the bounds. The dirty flag is only
 * raised here, so clearing it is left to the caller.
 */
#include "Render/Effects/ThreeD/Quick3DGeometryData.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Render/Effects/ThreeD/Quick3DDistanceField.h"
#include "Render/Effects/ThreeD/Quick3DModelLayerData.h"
#include "Render/Effects/ThreeD/Quick3DParameters.h"
#include "Render/Foundation/Math/EulerT.h"
#include "Render/Foundation/Math/MathConstants.h"
#include "Render/Foundation/Math/QuaternionT.h"
#include "Render/GPU/GLShader.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Layers/RenderLayer.h"

namespace Tolvane::Core {

namespace {

// The smallest bend curvature; a straight bend would divide by zero.
constexpr float kMinCurvature = 0.00001f;
// The twist angle is sent per this many units of length along the bent axis.
constexpr float kTwistPerLength = 0.01f;

// The order must match kSuffixes entry for entry, since Name pairs the two by position. A value
// added here without its suffix leaves a null pointer in that table, which Name would then append
// to a string.
enum Field {
    kEnable,
    kIndex,
    kMaterialIndex,
    kHeightMapSrcSize,
    kHeightMapBounds,
    kShapeRange,
    kDepth,
    kMinBounds,
    kMaxBounds,
    kTransform,
    kTransformInverse,
    kEnableHole,
    kHoleThickness,
    kFaceHeight,
    kFaceGamma,
    kFrontType,
    kFrontCorner,
    kBackType,
    kBackCorner,
    kModelRadius,
    kModelSize,
    kModelThickness,
    kBendData,
    kErosionLevel,
    kErosionRadius,
    kErosionValue,
    kErosionSeed,
    kFieldCount
};
constexpr const char* kSuffixes[kFieldCount] = {".enable",
                                                ".index",
                                                ".materialIndex",
                                                ".heightMapSrcSize",
                                                ".heightMapBounds",
                                                ".shapeRange",
                                                ".depth",
                                                ".minBounds",
                                                ".maxBounds",
                                                ".transform",
                                                ".transformInverse",
                                                ".enableHole",
                                                ".holeThickness",
                                                ".faceHeight",
                                                ".faceGamma",
                                                ".frontType",
                                                ".frontCorner",
                                                ".backType",
                                                ".backCorner",
                                                ".modelRadius",
                                                ".modelSize",
                                                ".modelThickness",
                                                ".bendData",
                                                ".erosionLevel",
                                                ".erosionRadius",
                                                ".erosionValue",
                                                ".erosionSeed"};

// Builds the names for both models on the first call and hands out references afterwards, so
// setting uniforms allocates no strings per frame. Name(1, kDepth) gives "model2.depth". Neither
// index is checked: model must be 0 or 1 and field below kFieldCount.
const std::string& Name(int model, int field) {
    static const auto names = [] {
        std::array<std::array<std::string, kFieldCount>, 2> n;
        for (int m = 0; m < 2; ++m) {
            for (int f = 0; f < kFieldCount; ++f) {
                n[m][f] = "model" + std::to_string(m + 1) + kSuffixes[f];
            }
        }
        return n;
    }();
    return names[static_cast<size_t>(model)][static_cast<size_t>(field)];
}

// Raises dirty on a change but does not lower it on a match, so a run of calls adds up and one
// changed choice is enough. Values that only travel as uniforms are assigned directly in read, as
// they need no new program text.
template <typename T>
void Update(T& field, const T& value, bool& dirty) {
    if (field != value) dirty = true;
    field = value;
}

// Swizzles a point for a bend axis (each swizzle is its own inverse).
Vec3T<float> Swizzle(const Vec3T<float>& p, int axis) {
    // opCurveSpace bends along y, so the chosen axis trades places with y before the call and back
    // after it. Axis 1 is y already and passes through.
    if (axis == 0) return Vec3T<float>(p.y, p.x, p.z);
    if (axis == 2) return Vec3T<float>(p.x, p.z, p.y);
    return p;
}

}  // namespace

// Unrolls a circular arc: the point is turned by r.y in the xz plane, measured from the bend
// centre in polar form, and turned back. The distance from the arc becomes the sideways coordinate
// and the length along the arc becomes y. The origin maps to itself for either sign of curvature.
Vec3T<float> opCurveSpace(const Vec3T<float>& p, const Vec3T<float>& r) {
    const float s = r.x > 0.0f ? 1.0f : -1.0f;
    // The sign is taken apart first so that the floor applies to the magnitude. A curvature of 0
    // counts as negative and gives k = -0.00001, hence a radius ra of -50000, which is nearly
    // straight but finite.
    const float k = s * std::max(std::fabs(r.x), kMinCurvature);
    const float sa = std::sin(k);
    const float ca = std::cos(k);
    const float b = r.y * kDegreesToRadians;
    const float sb = std::sin(b);
    const float cb = std::cos(b);
    const float ra = 0.5f / k;
    const float x1 = p.x * cb - p.z * sb - ra;
    const float z1 = p.x * sb + p.z * cb;
    const float m = std::max(0.0f, sa * x1 + ca * p.y);
    const float qx = x1 - 2.0f * sa * m;
    const float qy = p.y - 2.0f * ca * m;
    // Since ra carries the sign s, the term s * length has the same sign, and u is 0 for a point
    // exactly on the arc. For example, r = (0.25, 0, 0) gives ra = 2; the point (0, 2, 0) has x1 =
    // -2, so u = 2 - sqrt(8) = -0.83 and v = 2 * atan2(2, 2) = 1.57.
    const float u = ra - s * std::sqrt(qx * qx + qy * qy);
    const float v = ra * std::atan2(s * p.y, -s * x1);
    return Vec3T<float>(sb * z1 + cb * u, v, cb * z1 - sb * u);
}

void Quick3DGeometryData::read(const Quick3DParameter::Reader& in, int index, RenderLayer* layer) {
    namespace P = Quick3DParameter;
    // The second model's parameters repeat the first's at a fixed distance, so one offset serves
    // them all. The link layers are the exception and have an identifier of their own per model.
    const int o = index == 0 ? 0 : P::kModelStride;
    parentLayer = layer;
    Update(materialIndex, in.menu(P::kMaterial + o), dirty);
    Update(modelType, in.menu(P::kModelType + o), dirty);
    // The type has to be stored before this switch, which decides which shape parameters are
    // sampled. Members skipped here still reach submit with their earlier values.
    switch (modelType) {
        case kLayer:
            modelLayerIndex = in.menu(P::kModelLayer + o);
            extrudeDepth = in.number(P::kExtrudeDepth + o);
            Update(holeEnabled, in.checkbox(P::kEnableHole + o), dirty);
            holeThickness = in.number(P::kHoleThickness + o);
            faceHeight = in.number(P::kFaceHeight + o);
            faceGamma = in.number(P::kFaceGamma + o);
            frontBevelType = in.menu(P::kFrontBevelType + o);
            frontBevelRadius = in.number(P::kFrontBevelRadius + o);
            backBevelType = in.menu(P::kBackBevelType + o);
            backBevelRadius = in.number(P::kBackBevelRadius + o);
            break;
        case kPlane:
            width = in.number(P::kWidth + o);
            height = in.number(P::kHeight + o);
            break;
        case kSphere:
            radius = in.number(P::kRadius + o);
            break;
        case kBox:
            width = in.number(P::kWidth + o);
            height = in.number(P::kHeight + o);
            depth = in.number(P::kDepth + o);
            break;
        case kCylinder:
            radius = in.number(P::kRadius + o);
            height = in.number(P::kHeight + o);
            break;
        case kTorus:
            radius = in.number(P::kRadius + o);
            thickness = in.number(P::kThickness + o);
            break;
        case kPyramid:
        case kPrism:
            height = in.number(P::kHeight + o);
            width = in.number(P::kWidth + o);
            break;
        default:
            break;
    }
    Update(bendEnabled, in.checkbox(P::kEnableBend + o), dirty);
    Update(bendAxis, in.menu(P::kBendAxis + o), dirty);
    bendRadius = in.number(P::kBendRadius + o);
    bendRotation = in.number(P::kBendRotation + o);
    twistAngle = in.number(P::kTwistAngle + o);
    Update(decayEnabled, in.checkbox(P::kEnableDecay + o), dirty);
    decayLevel = in.menu(P::kDecayLevel + o);
    decayRange = in.number(P::kDecayRange + o);
    decayValue = in.number(P::kDecayValue + o);
    // The seed is an integer parameter sent in hundredths: 250 becomes 2.5.
    decaySeed = static_cast<float>(in.integer(P::kDecaySeed + o)) / 100.0f;
    linkLayerId = in.layer(index == 0 ? P::kLinkLayer1 : P::kLinkLayer2);
    // The y and z components are reached by adding 1 and 2 to the x identifier, so the three must
    // stay consecutive in the parameter list. Rotation and scale rely on the same layout.
    translate = Vec3T<float>(in.number(P::kTranslateX + o), in.number(P::kTranslateX + 1 + o),
                             in.number(P::kTranslateX + 2 + o));
    rotate = Vec3T<float>(in.number(P::kRotateX + o), in.number(P::kRotateX + 1 + o),
                          in.number(P::kRotateX + 2 + o));
    scale = Vec3T<float>(in.percent(P::kScaleX + o), in.percent(P::kScaleX + 1 + o),
                         in.percent(P::kScaleX + 2 + o));
    // The linked layer is evaluated on the parent's time line, so the reader's milliseconds become
    // seconds (1500 gives 1.5) and then go through the effect layer's time mapping. Without a
    // layer the unmapped time does no harm, since readTransform then stops at the identity.
    const TimeUnit local(static_cast<double>(in.ms()) / 1000.0, 1.0);
    readTransform(layer != nullptr ? layer->localTimeToParentTime(local) : local);
}

void Quick3DGeometryData::readTransform(const TimeUnit& parentTime) {
    // Set before the checks so that each early exit, and a link to a layer that can't be found,
    // leaves the model unlinked instead of following last frame's matrix.
    linkTransform.setIdentity();
    if (linkLayerId.empty() || parentLayer == nullptr) return;
    RenderComp* comp = parentLayer->parentComp();
    RenderLayer* linked = comp != nullptr ? comp->layer(linkLayerId) : nullptr;
    if (linked != nullptr) linkTransform = linked->getWorldTransform3d(parentTime);
}

// The hole's wall counts on top of either bevel, and only while the hole is enabled, because
// holeThickness keeps its value when it is off. With a hole of 4, a front bevel of 10 and a back
// bevel of 6 the result is max(14, 10) + 5 = 19.
float Quick3DGeometryData::maxBevelSize() const {
    const float hole = holeEnabled ? holeThickness : 0.0f;
    return std::max(frontBevelRadius + hole, hole + backBevelRadius) + kBevelPadding;
}

void Quick3DGeometryData::updateTransform(const Vec2T<float>& offset) {
    QuaternionT<float> q;
    q.setWithEuler(EulerT<float>(rotate.x * kDegreesToRadians, rotate.y * kDegreesToRadians,
                                 rotate.z * kDegreesToRadians));
    Mat4T<float> m;
    m.compose(translate, q, scale);
    // The link multiplies from the left, so the model's own translation, rotation and scale act
    // inside the linked layer's space.
    m = linkTransform * m;
    Mat4T<float> shift;
    shift.translate(offset.x, offset.y, 0.0f);
    // The offset is on the right and therefore reaches the points first, before scale and
    // rotation: an offset of 10 in x under a scale of 2 moves the model 20 units along its rotated
    // x axis, before the link is applied. The inverse must be taken after this step to match.
    modelMatrix = m * shift;
    inverseModelMatrix = modelMatrix.inverted();
}

// Works out the unpadded extents per type, in the model's own space before any scale or rotation.
// A layer model takes its width and height from the height map rectangle, so that must be current;
// without a record both are 0.
void Quick3DGeometryData::updateBounds(const Quick3DModelLayerData* modelLayer) {
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0, z0 = 0, z1 = 0;
    const float w = width, h = height, d = depth, r = radius, t = thickness;
    switch (modelType) {
        case kLayer: {
            float mw = 0.0f, mh = 0.0f;
            if (modelLayer != nullptr) {
                mw = modelLayer->heightMapRect().width;
                mh = modelLayer->heightMapRect().height;
            }
            x0 = -mw / 2, x1 = mw / 2, y0 = -mh / 2, y1 = mh / 2;
            // The relief rises from z = 0 towards positive z, while the body and both bevels lie
            // behind it. A depth of 40 with bevels of 5 and 3 and a face height of 10 spans -48 to
            // 10.
            z0 = -(extrudeDepth + frontBevelRadius + backBevelRadius), z1 = faceHeight;
            break;
        }
        case kPlane:
            // The plane lies flat in xz, so its height runs along z and its y range is 0 until the
            // padding is added.
            x0 = -w / 2, x1 = w / 2, z0 = -h / 2, z1 = h / 2;
            break;
        case kSphere:
            x0 = y0 = z0 = -r, x1 = y1 = z1 = r;
            break;
        case kBox:
            // Width, height and depth are half extents here, unlike the plane's, which are full
            // sizes. The cylinder's height is a half extent as well.
            x0 = -w, x1 = w, y0 = -h, y1 = h, z0 = -d, z1 = d;
            break;
        case kCylinder:
            x0 = z0 = -r, x1 = z1 = r, y0 = -h, y1 = h;
            break;
        case kTorus:
            x0 = z0 = -(r + t), x1 = z1 = r + t, y0 = -t, y1 = t;
            break;
        case kPyramid:
            // The pyramid stands on y = 0 instead of being centred, so its height is a full size.
            x0 = z0 = -w / 2, x1 = z1 = w / 2, y0 = 0, y1 = h;
            break;
        case kPrism:
            x0 = -0.58f * w, x1 = 0.58f * w, y0 = -0.5f * w, y1 = w, z0 = -h, z1 = h;
            break;
        default:
            // A model without a shape keeps the bounds it had, and leaving here also keeps them
            // from being bent a second time.
            return;
    }
    const float pad = kBoundPadding;
    // The corners mix minimum and maximum per axis: a sphere of radius 40 gives (-43, 43, 43) and
    // (43, -43, -43). Code that compares them must not assume the first is the smaller on y and z.
    minBounds = Vec3T<float>(x0 - pad, y1 + pad, z1 + pad);
    maxBounds = Vec3T<float>(x1 + pad, y0 - pad, z0 - pad);
    if (bendEnabled) bendBounds();
}

// Replaces the box with a symmetric one that has room for the bend: the full diagonal along the
// bend axis and the radius of the other two axes across it. Extents of 12, 3 and 4 bent along x
// give half sizes of 13, 5 and 5. The corners are then bent to see how much further the box must
// reach.
void Quick3DGeometryData::bendBounds() {
    const float ax = std::max(std::fabs(minBounds.x), std::fabs(maxBounds.x));
    const float ay = std::max(std::fabs(minBounds.y), std::fabs(maxBounds.y));
    const float az = std::max(std::fabs(minBounds.z), std::fabs(maxBounds.z));
    const float all = std::sqrt(ax * ax + ay * ay + az * az);
    Vec3T<float> half;
    if (bendAxis == 0) {
        const float yz = std::sqrt(ay * ay + az * az);
        half = Vec3T<float>(all, yz, yz);
    } else if (bendAxis == 1) {
        const float xz = std::sqrt(ax * ax + az * az);
        half = Vec3T<float>(xz, all, xz);
    } else if (bendAxis == 2) {
        const float xy = std::sqrt(ax * ax + ay * ay);
        half = Vec3T<float>(xy, xy, all);
    } else {
        // An axis outside 0 to 2 collapses the box to a point at the origin.
        minBounds = Vec3T<float>(0, 0, 0);
        maxBounds = Vec3T<float>(0, 0, 0);
        return;
    }
    Vec3T<float> lo = -half;
    Vec3T<float> hi = half;
    // The same quotient goes to the program in submit, but the rotation stays in degrees here
    // because opCurveSpace converts it itself.
    const float k = bendRadius / Quick3DModelLayerData::kShapeRange;
    const Vec3T<float> back(-k, bendRotation, 0.0f);
    const Vec3T<float> forth(k, bendRotation, 0.0f);
    // Each bit of the counter picks the sign on one axis, so corner 5 is (+x, -y, +z).
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3T<float> c((corner & 1) ? half.x : -half.x, (corner & 2) ? half.y : -half.y,
                             (corner & 4) ? half.z : -half.z);
        // The opposite curvature only approximates the inverse of the mapping. The result is
        // therefore sent forward again, and the largest distance by which it misses the starting
        // corner becomes the error e.
        const Vec3T<float> p = Swizzle(opCurveSpace(Swizzle(c, bendAxis), back), bendAxis);
        const Vec3T<float> q = Swizzle(opCurveSpace(Swizzle(p, bendAxis), forth), bendAxis);
        const float e =
            std::max({std::fabs(q.x - c.x), std::fabs(q.y - c.y), std::fabs(q.z - c.z)});
        float pv[3] = {p.x, p.y, p.z};
        float* l[3] = {&lo.x, &lo.y, &lo.z};
        float* h[3] = {&hi.x, &hi.y, &hi.z};
        for (int a = 0; a < 3; ++a) {
            // The error widens the two axes across the bend; along the bend axis the bent corner
            // is used as it is. Because lo and hi start at the enlarged box, this loop can only
            // extend it.
            const float grow = a == bendAxis ? 0.0f : e;
            *l[a] = std::min(*l[a], pv[a] - grow);
            *h[a] = std::max(*h[a], pv[a] + grow);
        }
    }
    minBounds = Vec3T<float>(lo.x, hi.y, hi.z);
    maxBounds = Vec3T<float>(hi.x, lo.y, lo.z);
}

// A primitive counts as present whatever its size; only a layer model depends on having a usable
// height map.
bool Quick3DGeometryData::empty(const Quick3DModelLayerData* modelLayer) const {
    if (modelType == kNone) return true;
    if (modelType == kLayer) return modelLayer == nullptr || modelLayer->empty();
    return false;
}

// Sends the members as they stand, so the transform and bounds must already be updated for this
// frame. The height map uniforms are set for layer models only and otherwise keep their previous
// values in the program.
void Quick3DGeometryData::submit(GLShader& program, int index, int unit,
                                 const Quick3DModelLayerData* modelLayer) const {
    const int m = index == 0 ? 0 : 1;
    program.setUniform1i(Name(m, kEnable), 1);
    program.setUniform1i(Name(m, kIndex), index);
    program.setUniform1i(Name(m, kMaterialIndex), materialIndex);
    if (modelType == kLayer && modelLayer != nullptr) {
        const Quick3DDistanceField* field = modelLayer->distanceField();
        // A height map that has no texture yet binds texture 0, so the unit does not keep another
        // draw's picture.
        const GLuint id = field != nullptr && field->readTexture() ? field->readTexture()->id : 0;
        program.setUniformTexture(m == 0 ? "modelMap[0]" : "modelMap[1]", GL_TEXTURE_2D, id, unit);
        program.setUniform2f(Name(m, kHeightMapSrcSize), modelLayer->sourceSize());
        const RectT<float>& r = modelLayer->heightMapRect();
        program.setUniform4f(Name(m, kHeightMapBounds), r.x, r.y, r.width, r.height);
    }
    program.setUniform1f(Name(m, kShapeRange), Quick3DModelLayerData::kShapeRange);
    program.setUniform1f(Name(m, kDepth), extrudeDepth);
    program.setUniform3f(Name(m, kMinBounds), minBounds);
    program.setUniform3f(Name(m, kMaxBounds), maxBounds);
    // The program's names are seen from the ray: transform takes a point into model space and so
    // receives the inverse matrix, while transformInverse receives the model matrix. Swapping them
    // to match the member names would break the placement.
    program.setUniformMatrix4f(Name(m, kTransform), inverseModelMatrix);
    program.setUniformMatrix4f(Name(m, kTransformInverse), modelMatrix);
    program.setUniform1f(Name(m, kEnableHole), holeEnabled ? 1.0f : 0.0f);
    program.setUniform1f(Name(m, kHoleThickness), holeThickness);
    program.setUniform1f(Name(m, kFaceHeight), faceHeight);
    // Sent as an exponent, so a gamma of 2 arrives as 0.5.
    program.setUniform1f(Name(m, kFaceGamma), 1.0f / faceGamma);
    program.setUniform1f(Name(m, kFrontType), static_cast<float>(frontBevelType));
    program.setUniform1f(Name(m, kFrontCorner), frontBevelRadius);
    program.setUniform1f(Name(m, kBackType), static_cast<float>(backBevelType));
    program.setUniform1f(Name(m, kBackCorner), backBevelRadius);
    program.setUniform1f(Name(m, kModelRadius), radius);
    program.setUniform3f(Name(m, kModelSize), width, height, depth);
    program.setUniform1f(Name(m, kModelThickness), thickness);
    // Unlike opCurveSpace, the program gets its angles in radians. A twist of 90 degrees becomes
    // about 0.0157 per unit, so a length of 100 turns the full 90 degrees.
    program.setUniform3f(Name(m, kBendData), bendRadius / Quick3DModelLayerData::kShapeRange,
                         bendRotation * kDegreesToRadians,
                         twistAngle * kDegreesToRadians * kTwistPerLength);
    // The menu counts from 0 and the program from 1, so the first entry is sent as 1.
    program.setUniform1i(Name(m, kErosionLevel), decayLevel + 1);
    program.setUniform1f(Name(m, kErosionRadius), decayRange);
    program.setUniform1f(Name(m, kErosionValue), decayValue);
    program.setUniform1f(Name(m, kErosionSeed), decaySeed);
}

// Uniform values persist in a program, so an absent model has to be switched off explicitly or its
// last submitted state would stay enabled. The rest can remain, as a later submit sets it again.
void Quick3DGeometryData::submitEmpty(GLShader& program, int index) {
    program.setUniform1i(Name(index == 0 ? 0 : 1, kEnable), 0);
}

}  // namespace Tolvane::Core
