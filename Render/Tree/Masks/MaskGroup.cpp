#include "Render/Tree/Masks/MaskGroup.h"

#include <cmath>
#include <cstdint>

#include "Render/Common/WorkLimits.h"

#include "Render/Geometry/DrawableShape.h"
#include "Render/Geometry/FrameWork.h"
#include "Render/Geometry/Shape.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Masks/MaskMeshConstructor.h"
#include "Render/Tree/Masks/MaskPainter.h"
#include "Render/Tree/Masks/MaskPath.h"
#include "Render/Tree/Masks/MaskRender.h"

namespace Tolvane::Core {

MaskGroup::MaskGroup(RenderAVLayer* layer) : IndexedStreamCollector("ADBE Mask Parade", "Masks") {
    setParent(layer);
    mPainter = std::make_shared<MaskPainter>(this);
    mMeshConstructor = std::make_shared<MaskMeshConstructor>();
    mMeshConstructor->setAntiAlias(true);
}

MaskGroup::MaskGroup(const MaskGroup& other)
    : IndexedStreamCollector(other),
      mParent(other.mParent),
      mEnabled(other.mEnabled),
      mInverse(other.mInverse),
      mContentSize(other.mContentSize),
      mTransform(other.mTransform),
      mLocalTransform(other.mLocalTransform),
      mProjection(other.mProjection),
      mContentProjected(other.mContentProjected),
      mCompatible(other.mCompatible) {
    for (const auto& mask : other.mMasks) addMask(std::make_shared<MaskPath>(*mask));
    mPainter = std::make_shared<MaskPainter>(this);
    mMeshConstructor = std::make_shared<MaskMeshConstructor>();
    mMeshConstructor->setAntiAlias(true);
    if (mCompatible && other.mMaskRender)
        mMaskRender = std::make_unique<MaskRender>(*other.mMaskRender);
}

MaskGroup::~MaskGroup() {
    mMaskRender.reset();
    mPainter.reset();
    mMeshConstructor.reset();
}

void MaskGroup::handleChanged() {
    IndexedStreamCollector::handleChanged();
    for (const auto& mask : mMasks) mask->handleChanged();
}

void MaskGroup::setParent(RenderAVLayer* layer) {
    mParent = layer;
    if (mCompatible && mMaskRender) mMaskRender->setParent(layer);
    if (layer) setContentSize(layer->width(false), layer->height(false));
}

bool MaskGroup::carriesTooManyMasks() const {
    return static_cast<int64_t>(mMasks.size()) > WorkLimits::kMaxLayerMasks;
}

void MaskGroup::addMask(const std::shared_ptr<MaskPath>& mask) {
    if (!mask) return;
    mMasks.push_back(mask);
    mStreamGroup->addStream(mask->streamGroup());
}

void MaskGroup::removeMask(const std::shared_ptr<MaskPath>& mask) {
    for (auto it = mMasks.begin(); it != mMasks.end(); ++it) {
        if (*it == mask) {
            mMasks.erase(it);
            mStreamGroup->removeStream(mask->streamGroup());
            return;
        }
    }
}

void MaskGroup::clearMask() {
    if (mCompatible) {
        if (mMaskRender) mMaskRender->setShapeData({}, false);
        markChanged();
        return;
    }
    for (const auto& mask : mMasks) mStreamGroup->removeStream(mask->streamGroup());
    mMasks.clear();
}

void MaskGroup::setContentSize(int width, int height) {
    if (width == mContentSize.x && height == mContentSize.y) return;
    mContentSize = Vec2i(width, height);
    useContentProjection();
}

namespace {

// The orthographic projection of x in [-w/2, w/2], y in [-h/2, h/2], z in [-1, 100]; the
// painter's vertex stage moves its origin to the top-left corner.
Mat4T<float> contentProjection(float width, float height) {
    Mat4T<float> projection;
    float* m = projection.elements;
    for (int i = 0; i < 16; ++i) m[i] = 0.0f;
    m[0] = width != 0.0f ? 2.0f / width : 0.0f;
    m[5] = height != 0.0f ? 2.0f / height : 0.0f;
    m[10] = -2.0f / 101.0f;
    m[14] = -99.0f / 101.0f;
    m[15] = 1.0f;
    return projection;
}

}  // namespace

void MaskGroup::useContentProjection() {
    mProjection =
        contentProjection(static_cast<float>(mContentSize.x), static_cast<float>(mContentSize.y));
    mContentProjected = true;
    markChanged();
}

Vec2i MaskGroup::contentSize(bool scaled) const {
    // The layer's own ratio: inside a precomposition drawn smaller it is smaller too.
    if (scaled && mParent && mParent->renderSettings()) {
        return Vec2i(mParent->convertByResolutionRatio(mContentSize.x),
                     mParent->convertByResolutionRatio(mContentSize.y));
    }
    return mContentSize;
}

void MaskGroup::setProjection(const Mat4T<float>& matrix) {
    if (mCompatible) {
        if (mMaskRender) mMaskRender->getDrawableShape()->setProjection(matrix);
    } else {
        mProjection = matrix;
        mContentProjected = false;
    }
    markChanged();
}

void MaskGroup::setTransform(const Mat4T<float>& matrix) {
    if (mCompatible) {
        if (mMaskRender) mMaskRender->getDrawableShape()->setThirdTransform(matrix);
    } else {
        mTransform = matrix;
    }
    markChanged();
}

void MaskGroup::setLocalTransform(const Mat4T<float>& matrix) {
    if (mCompatible) {
        const float* m = matrix.elements;
        if (mMaskRender)
            mMaskRender->getDrawableShape()->setLocalTransform(
                AffineT<float>(m[0], m[4], m[12], m[1], m[5], m[13]));
    } else {
        mLocalTransform = matrix;
    }
    markChanged();
}

void MaskGroup::setEnable(bool enable) {
    if (mCompatible) {
        if (mMaskRender) mMaskRender->setEnable(enable);
        return;
    }
    mEnabled = enable;
}

void MaskGroup::setInverse(bool inverse) {
    if (mCompatible) {
        if (mMaskRender) mMaskRender->setShapeInverse(inverse);
        return;
    }
    if (inverse != mInverse) markChanged();
    mInverse = inverse;
}

bool MaskGroup::hasMask() const {
    if (mCompatible) return mMaskRender && mMaskRender->isEnable();
    for (const auto& mask : mMasks) {
        if (mask->mode() != kMaskModeNone) return true;
    }
    return false;
}

namespace {

// The bounding box of a box's corners placed by the model matrix in the plane z = 0.
RectT<double> drawnBox(const Mat4T<float>& model, const RectT<double>& box) {
    const float* m = model.elements;
    double left = 0, top = 0, right = 0, bottom = 0;
    for (int corner = 0; corner < 4; ++corner) {
        const double x = box.x + ((corner & 1) != 0 ? box.width : 0.0);
        const double y = box.y + ((corner & 2) != 0 ? box.height : 0.0);
        const double px = m[0] * x + m[4] * y + m[12];
        const double py = m[1] * x + m[5] * y + m[13];
        if (corner == 0 || px < left) left = px;
        if (corner == 0 || px > right) right = px;
        if (corner == 0 || py < top) top = py;
        if (corner == 0 || py > bottom) bottom = py;
    }
    return RectT<double>(left, top, right - left, bottom - top);
}

}  // namespace

void MaskGroup::prepareForTime(const TimeUnit& time) {
    Mat4T<float> model;
    Mat4T<float>::mult(mTransform, mLocalTransform, model);
    const float* m = model.elements;
    const float s =
        (std::sqrt(m[0] * m[0] + m[4] * m[4]) + std::sqrt(m[1] * m[1] + m[5] * m[5])) * 0.5f;
    // The outlines are flattened at the size they are drawn at: the picture they cut is the
    // content drawn at drawnSize (the resolution ratio, and a composition shown smaller drawn
    // smaller too).
    const bool viewed = mHasView && mContentProjected && mView.width > 0.0f && mView.height > 0.0f;
    const float across = viewed ? mView.width : static_cast<float>(mContentSize.x);
    const float drawn = across > 0.0f ? static_cast<float>(drawnSize().x) / across : 1.0f;
    const float scale = std::round(s * drawn * 10000.0f) / 10000.0f;
    if (viewed) {
        // The view's part of the content spans the destination.
        Mat4T<float> projection = contentProjection(mView.width, mView.height);
        projection.translate(-mView.x, -mView.y, 0.0f);
        Mat4T<float>::mult(projection, model, mFinalMatrix);
    } else {
        Mat4T<float>::mult(mProjection, model, mFinalMatrix);
    }

    for (const auto& mask : mMasks) {
        if (mask->mode() == kMaskModeNone) continue;
        mask->prepareForTime(time, scale);
        if (mask->stateChanged()) markChanged();
    }
    // A kept coverage takes its work from the frame's budget again; one that took the coverage
    // route for an earlier frame's budget is clipped again.
    if (!stateChanged() && !mMeshConstructor->keepForFrame()) return;

    mMeshConstructor->reset();
    mMeshConstructor->setPixelScale(scale);
    // The rectangle the content is drawn in. A layer drawn into its own picture (no transform)
    // has its rectangle, extended by its effects; before the layer has been prepared the
    // content size stands in. A layer whose transform places its outlines on the composition's
    // picture (shape and text layers) has no rectangle of its own: that picture's is used, and
    // the masks' boxes are carried into it by the transform.
    const bool placed = model != Mat4T<float>();
    double left = 0, top = 0, right = mContentSize.x, bottom = mContentSize.y;
    if (mParent && !placed) {
        const LayerSizeExtendData& extend = mParent->layerSizeExtendData();
        if (extend.size.x > 0 && extend.size.y > 0) {
            left = -extend.offset.x;
            top = -extend.offset.y;
            right = left + extend.size.x;
            bottom = top + extend.size.y;
        }
    }
    auto full = PLPath::rect(RectT<double>(-kFullRectHalfSize, -kFullRectHalfSize,
                                           2 * kFullRectHalfSize, 2 * kFullRectHalfSize));
    full->prepareForTime(time, scale);

    bool first = true;
    for (const auto& mask : mMasks) {
        const int mode = mask->mode();
        if (mode == kMaskModeNone) continue;
        std::vector<std::shared_ptr<PLPath>> paths;
        if (first) {
            first = false;
            if ((mode == kMaskModeSubtract) != mask->inverted()) {
                paths = {full, mask};
            } else {
                paths = {mask};
            }
        } else {
            // Under a camera's projection the picture's space is not known here: nothing is
            // skipped.
            if (mode == kMaskModeIntersect && !mask->inverted() && mContentProjected) {
                const RectT<double> box = drawnBox(model, mask->boundingBox());
                const bool touches = box.x + box.width >= left && box.y + box.height >= top &&
                                     box.x <= right && box.y <= bottom;
                if (!touches) continue;
            }
            if (mask->inverted()) {
                paths = {full, mask};
            } else {
                paths = {mask};
            }
        }
        mMeshConstructor->addClipPath(paths, mode, mask->expansion());
    }
    if (mInverse) mMeshConstructor->addClipPath({full}, kMaskModeDifference, 0.0f);
    mMeshConstructor->construct();
    // Measuring the clips is drawing work of the frame (a frame past its bound is refused).
    const double measured = mMeshConstructor->takeMeasureWork();
    if (measured > 0.0)
        FrameWork::takeMeasures(measured, mParent != nullptr ? mParent->drawingName() : "a layer");
}

bool MaskGroup::draw(const std::shared_ptr<GLTexture>& source, const TimeUnit& time) {
    bool drawn = false;
    if (mCompatible) {
        drawn = mMaskRender ? mMaskRender->draw(source, time) : false;
    } else {
        prepareForTime(time);
        drawn = mPainter->draw(source);
    }
    mHasPixelBox = false;
    mHasDrawnSize = false;
    mHasView = false;
    handleChanged();
    return drawn;
}

bool MaskGroup::drawOver(const std::shared_ptr<GLTexture>& source, const TimeUnit& time,
                         float opacity, int firstLevel, bool overPicture) {
    bool drawn = false;
    if (!mCompatible) {
        prepareForTime(time);
        drawn = mPainter->drawOver(source, opacity, firstLevel, overPicture);
    }
    mHasPixelBox = false;
    mHasDrawnSize = false;
    mHasView = false;
    handleChanged();
    return drawn;
}

void MaskGroup::unprepare() {
    if (mCompatible) {
        if (mMaskRender) mMaskRender->unprepare();
        return;
    }
    mPainter->unprepare();
}

void MaskGroup::setCompatible(bool compatible) {
    if (compatible != mCompatible && !compatible) mMaskRender.reset();
    mCompatible = compatible;
}

void MaskGroup::setMaskShapeData(const std::vector<Shape*>& shapes, bool adopt) {
    if (mCompatible) {
        if (!mMaskRender && shapes.empty()) return;
        if (!mMaskRender) {
            RenderLayer* owner = mParent;
            if (mParent && mParent->isAdjustmentLayer() && mParent->parentComp())
                owner = mParent->parentComp();
            mMaskRender = std::make_unique<MaskRender>(owner);
        }
    } else if (!mMaskRender) {
        // Outside compatible mode the shapes have no renderer; adopted ones are freed here.
        if (adopt) {
            for (Shape* shape : shapes) delete shape;
        }
        return;
    }
    mMaskRender->setShapeData(shapes, adopt);
    mMaskRender->setEnable(!shapes.empty());
}

void MaskGroup::removeMaskRender() { mMaskRender.reset(); }

}  // namespace Tolvane::Core
