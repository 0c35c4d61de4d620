#include "Render/Shape/PLGroup.h"

#include <algorithm>
#include <cmath>

#include "Render/Foundation/Math/Vec4T.h"
#include "Render/Foundation/Properties/IndexedGroupStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/GLRenderDestination.h"
#include "Render/GPU/StencilBuffer.h"
#include "Render/Geometry/Brush.h"
#include "Render/Geometry/DrawableShape.h"
#include "Render/Geometry/Shape.h"
#include "Render/Geometry/ShapeDrawingOwner.h"
#include "Render/Shape/PLPath.h"

namespace Tolvane::Core {

namespace {

// Item keys start with the kind: '2' for a path.
std::string pathKey(const PLPath& path) { return "2_" + path.id(); }

Vec2T<float> point(const AffineT<double>& m, const Vec2T<double>& p) {
    return Vec2T<float>(static_cast<float>(m.a * p.x + m.b * p.y + m.tx),
                        static_cast<float>(m.c * p.x + m.d * p.y + m.ty));
}

}  // namespace

PLGroup::PLGroup(ShapeDrawingOwner* owner)
    : NamedStreamCollector("ADBE Vector Group", "Group"),
      mOwner(owner),
      mContents(std::make_shared<IndexedGroupStream>("ADBE Vectors Group", "Contents")) {
    mStreamGroup->addStream(mContents);
}

PLGroup::PLGroup(const PLGroup& other)
    : NamedStreamCollector(other),
      mOwner(other.mOwner),
      mContents(std::make_shared<IndexedGroupStream>("ADBE Vectors Group", "Contents")),
      mFillColor(other.mFillColor) {
    mStreamGroup->addStream(mContents);
    for (const Item& item : other.mPaths) addPath(item.path->copy(), -1);
}

PLGroup::~PLGroup() = default;

bool PLGroup::stateChanged() const {
    if (NamedStreamCollector::stateChanged()) return true;
    return std::any_of(mPaths.begin(), mPaths.end(),
                       [](const Item& item) { return item.path->stateChanged(); });
}

void PLGroup::handleChanged() {
    NamedStreamCollector::handleChanged();
    for (const Item& item : mPaths) item.path->handleChanged();
}

void PLGroup::setParent(ShapeDrawingOwner* owner) {
    mOwner = owner;
    if (mDrawable) {
        mDrawable->setParent(owner);
        mDrawable->setOwner(owner);
    }
}

std::string PLGroup::addPath(const std::shared_ptr<PLPath>& path, int index) {
    if (!path) return std::string();
    const std::string key = pathKey(*path);
    removePath(key);
    const bool append = index < 0 || static_cast<size_t>(index) >= mItems.size();
    const size_t at = append ? mItems.size() : static_cast<size_t>(index);
    mItems.insert(mItems.begin() + static_cast<std::ptrdiff_t>(at), key);
    mPaths.push_back({key, path});
    if (append) {
        mContents->addStream(path->streamGroup());
    } else {
        mContents->addStream(path->streamGroup(), static_cast<unsigned>(at));
    }
    mShapeDirty = true;
    markChanged();
    return key;
}

void PLGroup::removePath(const std::string& key) {
    auto item = std::find(mItems.begin(), mItems.end(), key);
    if (item == mItems.end()) return;
    mContents->removeStream(static_cast<unsigned>(item - mItems.begin()));
    mItems.erase(item);
    mPaths.erase(std::remove_if(mPaths.begin(), mPaths.end(),
                                [&key](const Item& p) { return p.key == key; }),
                 mPaths.end());
    mShapeDirty = true;
    markChanged();
}

void PLGroup::setFillColor(const ColorT<float>& color) {
    mFillColor = color;
    if (mBrush) mBrush->setSolidColor(color);
    markChanged();
}

float PLGroup::onScreenScale() const {
    if (mOwner == nullptr) return 1.0f;
    // How much the layer's diagonal grows on screen.
    const Mat4T<float> mvp = mOwner->mvpMatrix();
    const int width = mOwner->width(false);
    const int height = mOwner->height(false);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const Vec4T<float> q0 = mvp.mult(Vec4T<float>(0.0f, 0.0f, 0.0f, 1.0f));
    const Vec4T<float> q1 = mvp.mult(Vec4T<float>(w, h, 0.0f, 1.0f));
    if (q0.w == 0.0f || q1.w == 0.0f || w * w + h * h == 0.0f) return 1.0f;
    const float dx = (q0.x / q0.w - q1.x / q1.w) * (w / 2.0f);
    const float dy = (q0.y / q0.w - q1.y / q1.w) * (h / 2.0f);
    const float ratio = mOwner->resolutionRatio();
    const float scale = std::sqrt((dx * dx + dy * dy) / (w * w + h * h)) / ratio;
    return scale > 0.0f ? scale : 1.0f;
}

void PLGroup::prepareForTime(const TimeUnit& time) {
    const float scale = onScreenScale();
    for (const Item& item : mPaths) {
        if (!item.path->streamGroup()->enabled()) continue;
        item.path->prepareForTime(time, scale);
        if (item.path->stateChanged()) mShapeDirty = true;
    }
}

void PLGroup::buildShape(const ShapeCollectData& collected) {
    if (!mShape) mShape = Shape::create();
    mShape->clear();
    for (size_t i = 0; i < collected.paths.size(); ++i) {
        const PLPathData& value = collected.paths[i]->pathValue();
        const AffineT<double>& m = collected.pathTransforms[i];
        const size_t count = value.points.size();
        if (count == 0) continue;
        mShape->moveTo(point(m, value.points[0].vertex));
        const size_t segments = value.closed ? count : count - 1;
        for (size_t s = 0; s < segments; ++s) {
            const PLPathPointData& from = value.points[s];
            const PLPathPointData& to = value.points[(s + 1) % count];
            const bool cubic = s < value.commands.size()
                                   ? value.commands[s] == PLPathData::kCommandCubic
                                   : (from.outTangent.x != 0.0 || from.outTangent.y != 0.0 ||
                                      to.inTangent.x != 0.0 || to.inTangent.y != 0.0);
            if (cubic) {
                mShape->bezierTo(point(m, from.vertex + from.outTangent),
                                 point(m, to.vertex + to.inTangent), point(m, to.vertex));
            } else {
                mShape->lineTo(point(m, to.vertex));
            }
        }
        if (value.closed) mShape->closePath();
    }
    if (mDrawable) mDrawable->markShapeDirty();
    mShapeDirty = false;
}

bool PLGroup::draw(const TimeUnit& time, ShapeCollectData& data) {
    ShapeCollectData local;
    local.opacity = data.opacity;
    local.transform = data.transform;
    for (const std::string& key : mItems) {
        auto item = std::find_if(mPaths.begin(), mPaths.end(),
                                 [&key](const Item& p) { return p.key == key; });
        if (item == mPaths.end() || !item->path->streamGroup()->enabled()) continue;
        local.key += key;
        local.paths.push_back(item->path);
        local.pathTransforms.emplace_back();
    }

    bool drew = false;
    std::shared_ptr<GLFrameBufferManager> destinations =
        mOwner != nullptr ? mOwner->frameBufferManager() : nullptr;
    std::shared_ptr<GLRenderDestination> destination =
        destinations ? destinations->currentDestination() : nullptr;
    const int w = mOwner != nullptr ? mOwner->containerWidth(true) : 0;
    const int h = mOwner != nullptr ? mOwner->containerHeight(true) : 0;
    const bool inComposition = w > 0 && h > 0;
    if (destination && inComposition && !local.paths.empty() && mFillColor.a > 0.0f) {
        std::shared_ptr<GLTexture> texture = mOwner->generateTexture(w, h);
        if (texture) {
            if (!mBrush) mBrush = Brush::solidColor(mFillColor);
            if (!mDrawable) {
                mDrawable = DrawableShape::create(mOwner, false);
                mDrawable->setAntiAlias(true);
            }
            if (mShapeDirty || !mShape) buildShape(local);
            if (!mStencil || !mStencil->suitable(w, h))
                mStencil = std::make_unique<StencilBuffer>(w, h);
            mBrush->setAlpha(local.opacity / 100.0f);
            mDrawable->setFillBrush(mBrush.get());
            mDrawable->setContentShape(mShape.get());
            mDrawable->setProjection(mOwner->mvpMatrix());
            const AffineT<double>& t = local.transform;
            mDrawable->setLocalTransform(AffineT<float>(
                static_cast<float>(t.a), static_cast<float>(t.b), static_cast<float>(t.tx),
                static_cast<float>(t.c), static_cast<float>(t.d), static_cast<float>(t.ty)));
            destination->setTexture(texture);
            destination->setAttachment(GL_STENCIL_ATTACHMENT, mStencil->renderbuffer(), false);
            destination->setStencilBufferEnable(true);
            drew = mDrawable->draw(nullptr, time);
            destination->setStencilBufferEnable(false);
            destinations->useCurrentDestination(false);
        }
    }

    data.key += local.key;
    data.paths.insert(data.paths.end(), local.paths.begin(), local.paths.end());
    data.pathTransforms.insert(data.pathTransforms.end(), local.pathTransforms.begin(),
                               local.pathTransforms.end());
    return drew;
}

void PLGroup::unprepare() {
    if (mDrawable) mDrawable->unprepare();
    mStencil.reset();
}

}  // namespace Tolvane::Core
