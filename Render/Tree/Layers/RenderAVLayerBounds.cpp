// Geometric queries of RenderAVLayer: the layer's corners in its composition or carried out
// through precomposition layers, point hit tests (quadrilateral, then masks), the layer's depth
// range in front of the camera (for the clipping planes of depth peeling) and the places in the
// tree where a layer shows.
//
// Corners are composition pixels with y down: the composition's orthographic projection maps a
// point (x, y) to clip (2x/w - 1, 2y/h - 1), so (clip + 1) * size / 2 gives it back.
#include <cmath>
#include <limits>

#include "Render/Foundation/Math/Vec4T.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderCameraLayer.h"
#include "Render/Tree/Layers/TransformManager.h"
#include "Render/Tree/Masks/MaskGroup.h"
#include "Render/Tree/Masks/MaskMeshConstructor.h"

namespace Tolvane::Core {

namespace {

// Even-odd crossing test of a point against a quadrilateral (or any polygon).
bool insidePolygon(const Vec2T<float>* q, int count, const Vec2T<float>& p) {
    bool inside = false;
    for (int i = 0, j = count - 1; i < count; j = i++) {
        if ((q[i].y <= p.y) == (p.y < q[j].y) &&
            p.x < q[i].x + (p.y - q[i].y) * (q[j].x - q[i].x) / (q[j].y - q[i].y)) {
            inside = !inside;
        }
    }
    return inside;
}

// Appends to paths every chain of precomposition layers (outermost first) through which
// target is reached from comp. A composition already on the chain is not entered again.
void findLayerTree(RenderComp* comp, const RenderAVLayer* target,
                   std::vector<RenderAVLayer*>& chain,
                   std::vector<std::vector<RenderAVLayer*>>& paths) {
    if (!comp->enterWalk(RenderComp::kWalkLayerTree)) return;
    for (RenderLayer* layer : comp->layers()) {
        if (layer == target) {
            paths.push_back(chain);
            continue;
        }
        auto* av = dynamic_cast<RenderAVLayer*>(layer);
        AVSource* source = av != nullptr ? av->boundSource() : nullptr;
        RenderComp* nested = source != nullptr && source->sourceType() == kAVSourceTypeComp
                                 ? source->sourceComp()
                                 : nullptr;
        if (nested == nullptr) continue;
        chain.push_back(av);
        findLayerTree(nested, target, chain, paths);
        chain.pop_back();
    }
    comp->leaveWalk(RenderComp::kWalkLayerTree);
}

}  // namespace

// The view ray through the pixel, taken between the near and far planes, cut with the layer's
// plane z = 0. For a 2D layer both ends differ only in depth; for a turned 3D layer this is where
// the ray meets the layer, which a single unprojection at an arbitrary depth would miss.
Vec2T<float> RenderAVLayer::compPointOnLayerPlane(const Vec2T<float>& point,
                                                  const TimeUnit& parentTime) const {
    const Vec3T<float> a = compPointToLocalPoint(Vec3T<float>(point.x, point.y, -1.0f), parentTime);
    const Vec3T<float> b = compPointToLocalPoint(Vec3T<float>(point.x, point.y, 1.0f), parentTime);
    const float dz = a.z - b.z;
    if (std::fabs(dz) < 1e-12f) return Vec2T<float>(a.x, a.y);  // seen edge-on
    const float s = a.z / dz;
    return Vec2T<float>(a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s);
}

RectT<float> RenderAVLayer::layerRect() {
    return RectT<float>(0.0f, 0.0f, static_cast<float>(width(false)),
                        static_cast<float>(height(false)));
}

void RenderAVLayer::getLayerTightBoundingBox(const TimeUnit& time, Vec2T<float>& p1,
                                             Vec2T<float>& p2, Vec2T<float>& p3, Vec2T<float>& p4,
                                             bool scaled) {
    RenderComp* comp = mParentComp;
    if (comp == nullptr) {
        p1 = p2 = p3 = p4 = Vec2T<float>(0.0f, 0.0f);
        return;
    }
    Mat4T<float> m = getWorldAETransformNoCollapse(time, true);
    if (!is3D()) {
        m = comp->compOrthoProjectionMatrix() * m;
    } else if (RenderCameraLayer* camera = comp->cameraLayer()) {
        const Mat4T<float> view =
            static_cast<RenderLayer*>(camera)->getWorldAETransformNoCollapse(time, true).inverted();
        m = camera->getProjectionMatrix() * view * m;
    }
    const float compW = static_cast<float>(comp->compWidth(false));
    const float compH = static_cast<float>(comp->compHeight(false));
    const float w = static_cast<float>(width(false));
    const float h = static_cast<float>(height(false));
    std::shared_ptr<RenderSettings> settings = scaled ? renderSettings() : nullptr;
    auto corner = [&](float x, float y) {
        const Vec4T<float> q = m.mult(Vec4T<float>(x, y, 0.0f, 1.0f));
        Vec2T<float> c((q.x / q.w + 1.0f) * compW * 0.5f, (q.y / q.w + 1.0f) * compH * 0.5f);
        return settings ? settings->convertByResolutionRatio(c) : c;
    };
    p1 = corner(0.0f, 0.0f);
    p2 = corner(w, 0.0f);
    p3 = corner(w, h);
    p4 = corner(0.0f, h);
}

void RenderAVLayer::getLayerTightBoundingBox(std::vector<RenderAVLayer*>& path,
                                             const TimeUnit& time, Vec2T<float>& p1,
                                             Vec2T<float>& p2, Vec2T<float>& p3, Vec2T<float>& p4,
                                             float& opacity, bool) {
    const RectT<float> r = layerRect();
    // Whole pixels of the rectangle's size.
    const float w = static_cast<float>(static_cast<int>(r.width));
    const float h = static_cast<float>(static_cast<int>(r.height));
    Vec3T<float> points[4] = {Vec3T<float>(r.x, r.y, 0.0f), Vec3T<float>(r.x + w, r.y, 0.0f),
                              Vec3T<float>(r.x + w, r.y + h, 0.0f),
                              Vec3T<float>(r.x, r.y + h, 0.0f)};
    // times[k] is the time of the composition that holds path[k]; the last one this layer's.
    std::vector<TimeUnit> times(path.size() + 1);
    times[0] = time;
    for (size_t k = 0; k < path.size(); ++k)
        times[k + 1] = path[k]->parentTimeToSourceTime(times[k]);

    auto carry = [&](RenderLayer* layer, const TimeUnit& parentTime) {
        opacity *=
            layer->transformManager()->alphaAtTime(layer->parentTimeToLocalTime(parentTime)) /
            100.0f;
        for (Vec3T<float>& p : points) {
            const Vec3T<float> q =
                layer->localPointToCompPoint(Vec3T<float>(p.x, p.y, 0.0f), parentTime);
            p = Vec3T<float>(q.x, q.y, 0.0f);
        }
    };
    carry(this, times[path.size()]);
    for (size_t k = path.size(); k-- > 0;) carry(path[k], times[k]);
    p1 = Vec2T<float>(points[0].x, points[0].y);
    p2 = Vec2T<float>(points[1].x, points[1].y);
    p3 = Vec2T<float>(points[2].x, points[2].y);
    p4 = Vec2T<float>(points[3].x, points[3].y);
}

void RenderAVLayer::getLayerTightBoundingBox(Vec2T<float>& p1, Vec2T<float>& p2, Vec2T<float>& p3,
                                             Vec2T<float>& p4, bool scaled) {
    const TimeUnit now = mParentComp != nullptr ? mParentComp->currentLocalTime() : TimeUnit();
    getLayerTightBoundingBox(now, p1, p2, p3, p4, scaled);
}

void RenderAVLayer::getLayerTightBoundingBox(std::vector<std::vector<Vec2T<float>>>& polygons,
                                             std::vector<float>& opacities,
                                             std::vector<std::vector<RenderAVLayer*>>& paths) {
    RenderManager* root = manager();
    if (root == nullptr) return;
    const size_t first = paths.size();
    std::vector<RenderAVLayer*> chain;
    findLayerTree(root, this, chain, paths);
    const TimeUnit now = root->currentLocalTime();
    for (size_t i = first; i < paths.size(); ++i) {
        std::vector<RenderAVLayer*> copy = paths[i];
        Vec2T<float> p[4];
        float opacity = 1.0f;
        getLayerTightBoundingBox(copy, now, p[0], p[1], p[2], p[3], opacity, false);
        polygons.emplace_back(p, p + 4);
        opacities.push_back(opacity);
    }
}

RectT<float> RenderAVLayer::getLayerBoundingBox(bool scaled) {
    Vec2T<float> p[4];
    getLayerTightBoundingBox(p[0], p[1], p[2], p[3], scaled);
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const Vec2T<float>& c : p) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return RectT<float>(minX, minY, maxX - minX, maxY - minY);
}

bool RenderAVLayer::pointInMasks(const Vec2T<float>& layerPoint, const TimeUnit& localTime) {
    if (!hasMask() || mMaskGroup->isCompatible()) return true;
    // The coverage of the time asked about, not of the last frame drawn.
    mMaskGroup->prepareForTime(localTime);
    return mMaskGroup->meshConstructor().isPointInPolygon(layerPoint);
}

bool RenderAVLayer::isPointInLayerTightBoundingBox(const TimeUnit& time, const Vec2T<float>& point,
                                                   bool scaled) {
    Vec2T<float> q[4];
    getLayerTightBoundingBox(time, q[0], q[1], q[2], q[3], scaled);
    if (!insidePolygon(q, 4, point)) return false;
    if (!hasMask() || mMaskGroup->isCompatible()) return true;
    return pointInMasks(compPointOnLayerPlane(point, time), parentTimeToLocalTime(time));
}

bool RenderAVLayer::isPointInLayerTightBoundingBox(const Vec2T<float>& point, bool scaled) {
    const TimeUnit now = mParentComp != nullptr ? mParentComp->currentLocalTime() : TimeUnit();
    return isPointInLayerTightBoundingBox(now, point, scaled);
}

bool RenderAVLayer::isPointInLayerTightBoundingBox(std::vector<RenderAVLayer*>& path,
                                                   std::vector<Vec2T<float>>& polygon,
                                                   const TimeUnit& time, const Vec2T<float>& point,
                                                   float& opacity, bool flag) {
    Vec2T<float> q[4];
    getLayerTightBoundingBox(path, time, q[0], q[1], q[2], q[3], opacity, flag);
    polygon.insert(polygon.end(), q, q + 4);
    if (!insidePolygon(q, 4, point)) return false;
    if (!hasMask() || mMaskGroup->isCompatible()) return true;
    // Down the chain into this layer's own space, each step at its composition's time.
    Vec2T<float> p = point;
    TimeUnit parentTime = time;
    for (RenderAVLayer* layer : path) {
        p = layer->compPointOnLayerPlane(p, parentTime);
        parentTime = layer->parentTimeToSourceTime(parentTime);
    }
    p = compPointOnLayerPlane(p, parentTime);
    return pointInMasks(p, parentTimeToLocalTime(parentTime));
}

bool RenderAVLayer::isPointInLayerTightBoundingBox(std::vector<RenderAVLayer*>& path,
                                                   std::vector<Vec2T<float>>& polygon,
                                                   const Vec2T<float>& point, float& opacity,
                                                   bool flag) {
    RenderManager* root = manager();
    const TimeUnit now = root != nullptr ? root->currentLocalTime() : TimeUnit();
    return isPointInLayerTightBoundingBox(path, polygon, now, point, opacity, flag);
}

Vec2T<float> RenderAVLayer::getLimitDistanceToCamera(const TimeUnit& time, bool finalSize) {
    Vec2T<float> range(std::numeric_limits<float>::max(), -std::numeric_limits<float>::max());
    RenderCameraLayer* camera =
        is3D() && mParentComp != nullptr ? mParentComp->cameraLayer() : nullptr;
    if (camera == nullptr) return range;
    const Mat4T<float> view =
        static_cast<RenderLayer*>(camera)->getCurrentWorldAETransform(true).inverted();
    float w = static_cast<float>(width(false));
    float h = static_cast<float>(height(false));
    Mat4T<float> model = getCurrentWorldAETransform(true);
    if (finalSize) {
        Mat4T<float> shift;
        const LayerSizeExtendData grown = calculateFinalSize(time, shift);
        w = static_cast<float>(grown.size.x);
        h = static_cast<float>(grown.size.y);
        model = model * getLayerLocalAETransform() * shift;
    }
    const Mat4T<float> toCamera = view * model;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            const Vec4T<float> p = toCamera.mult(Vec4T<float>(i * w, j * h, 0.0f, 1.0f));
            // The camera looks down its -z axis.
            const float distance = -p.z;
            range.x = std::min(range.x, distance);
            range.y = std::max(range.y, distance);
        }
    }
    return range;
}

}  // namespace Tolvane::Core
