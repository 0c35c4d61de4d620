/*
 * Evaluates and paints one group of a shape tree, whose ordered entries are nested groups, paths,
 * brushes and effectors. In a frame prepareForTime comes first: it evaluates the transforms,
 * prepares the paths for their on-screen scale and runs the effectors. draw or collectPaints then
 * walks the entries in order, and a brush paints the paths listed before it, including those
 * handed up by nested groups. draw builds a picture in the group's canvas, while collectPaints
 * only lists the shapes from bottom to top. Shapes are kept from frame to frame under a key made
 * of their paths and brush.
 */
#include "Render/Shape/PLGroup.h"

#include <algorithm>
#include <cmath>

#include "Render/Foundation/Properties/IndexedGroupStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Foundation/Unique.h"
#include "Render/GPU/AEBlendPass.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLRenderDestination.h"
#include "Render/Geometry/ShapeDrawingOwner.h"
#include "Render/Shape/PLBrush.h"
#include "Render/Shape/PLEffector.h"
#include "Render/Shape/PLOverPaint.h"
#include "Render/Shape/PLPainter.h"
#include "Render/Shape/PLPath.h"
#include "Render/Shape/PLRepeatEffector.h"
#include "Render/Shape/PLShape.h"

namespace Tolvane::Core {

namespace {

constexpr float kDegreesToRadiansF = 0.01745329238474369f;

std::shared_ptr<KeyframeStream> copyStream(const std::shared_ptr<KeyframeStream>& stream) {
    return std::make_shared<KeyframeStream>(*stream);
}

// The keyframes go first: a value set by hand replaces the animation.
void setVectorDefault(const std::shared_ptr<KeyframeStream>& stream, const Vec2T<float>& v,
                      bool spatial) {
    stream->clearKeyframes();
    stream->setDefaultValue(PropertyValue(v, spatial));
}

void setNumberDefault(const std::shared_ptr<KeyframeStream>& stream, double v) {
    stream->clearKeyframes();
    stream->setDefaultValue(PropertyValue(v, PropertyValue::kNumber));
}

}  // namespace

// The add methods fill exactly one of the four pointers; an item with none of them counts as
// disabled.
bool PLGroup::Item::enabled() const {
    if (group) return group->streamGroup()->enabled();
    if (path) return path->streamGroup()->enabled();
    if (brush) return brush->streamGroup()->enabled();
    if (effector) return effector->streamGroup()->enabled();
    return false;
}

PLGroup::PLGroup(ShapeDrawingOwner* owner)
    : NamedStreamCollector("ADBE Vector Group", "Group"),
      mOwner(owner),
      mContents(std::make_shared<IndexedGroupStream>("ADBE Vectors Group", "Contents")),
      mTransformGroup(
          std::make_shared<NamedGroupStream>("ADBE Vector Transform Group", "Transform")),
      mBlendPass(std::make_unique<AEBlendPass>(owner)),
      mAreaPass(owner) {
    mBlendModeStream = mStreamGroup->addKeyframeStream("ADBE Vector Blend Mode", "Blend Mode",
                                                       PropertyValue::kNumber);
    mStreamGroup->addStream(mContents);
    mStreamGroup->addStream(mTransformGroup);
    createTransformStreams();
    // Writes through mBlendModeStream, so it has to come after that stream is created.
    setBlendMode(kBlendNormal);
}

void PLGroup::createTransformStreams() {
    mAnchorStream = mTransformGroup->addKeyframeStream("ADBE Vector Anchor", "Anchor Point",
                                                       PropertyValue::kSpatial2D);
    mPositionStream = mTransformGroup->addKeyframeStream("ADBE Vector Position", "Position",
                                                         PropertyValue::kSpatial2D);
    mScaleStream =
        mTransformGroup->addKeyframeStream("ADBE Vector Scale", "", PropertyValue::kVector2D);
    // Scale and opacity are percentages, so they need an explicit 100 to mean full size and full
    // strength.
    mScaleStream->setDefaultValue(PropertyValue(Vec2T<float>(100.0f, 100.0f), false));
    mSkewStream =
        mTransformGroup->addKeyframeStream("ADBE Vector Skew", "Skew", PropertyValue::kNumber);
    mSkewAxisStream = mTransformGroup->addKeyframeStream("ADBE Vector Skew Axis", "Skew Axis",
                                                         PropertyValue::kNumber);
    mRotationStream = mTransformGroup->addKeyframeStream("ADBE Vector Rotation", "Rotation",
                                                         PropertyValue::kNumber);
    mOpacityStream = mTransformGroup->addKeyframeStream("ADBE Vector Group Opacity", "Opacity",
                                                        PropertyValue::kNumber);
    mOpacityStream->setDefaultValue(PropertyValue(100.0, PropertyValue::kNumber));
}

// Builds a deep copy: the streams are duplicated and the entries are copied through the add
// methods, which also files their streams in the new contents group. Evaluated members such as
// mTransform are not taken over; the next prepareForTime computes them from the copied streams.
// The copy shares the owner of the original.
PLGroup::PLGroup(const PLGroup& other)
    : NamedStreamCollector(other.mStreamGroup->matchName(), other.mStreamGroup->name()),
      mOwner(other.mOwner),
      mContents(std::make_shared<IndexedGroupStream>(other.mContents->matchName(),
                                                     other.mContents->name())),
      mTransformGroup(std::make_shared<NamedGroupStream>(other.mTransformGroup->matchName(),
                                                         other.mTransformGroup->name())),
      mBlendPass(std::make_unique<AEBlendPass>(other.mOwner)),
      mAreaPass(other.mOwner) {
    mBlendModeStream = copyStream(other.mBlendModeStream);
    mStreamGroup->addStream(mBlendModeStream);
    mStreamGroup->addStream(mContents);
    mStreamGroup->addStream(mTransformGroup);
    mAnchorStream = copyStream(other.mAnchorStream);
    mPositionStream = copyStream(other.mPositionStream);
    mScaleStream = copyStream(other.mScaleStream);
    mSkewStream = copyStream(other.mSkewStream);
    mSkewAxisStream = copyStream(other.mSkewAxisStream);
    mRotationStream = copyStream(other.mRotationStream);
    mOpacityStream = copyStream(other.mOpacityStream);
    for (const auto& s : {mAnchorStream, mPositionStream, mScaleStream, mSkewStream,
                          mSkewAxisStream, mRotationStream, mOpacityStream}) {
        mTransformGroup->addStream(s);
    }
    mStreamGroup->setEnable(other.mStreamGroup->enabled());
    // Index -1 appends, so the copies keep the order of the originals, on which the painting
    // depends.
    for (const Item& item : other.mEntries) {
        if (item.group) {
            addGroup(std::make_shared<PLGroup>(*item.group), -1);
        } else if (item.path) {
            addPath(item.path->copy(), -1);
        } else if (item.brush) {
            addBrush(item.brush->copy(), -1);
        } else if (item.effector) {
            addEffector(item.effector->copy(), -1);
        }
    }
}

PLGroup::~PLGroup() = default;

// Asks the group's own marker first and then the entries, down through nested groups, stopping at
// the first change found.
bool PLGroup::stateChanged() const {
    if (NamedStreamCollector::stateChanged()) return true;
    return std::any_of(mEntries.begin(), mEntries.end(), [](const Item& item) {
        if (item.group) return item.group->stateChanged();
        if (item.path) return item.path->stateChanged();
        if (item.brush) return item.brush->stateChanged();
        return item.effector && item.effector->stateChanged();
    });
}

// Clears what stateChanged asks about, plus the cached shapes. A part left out here would keep the
// whole tree reported as changed.
void PLGroup::handleChanged() {
    NamedStreamCollector::handleChanged();
    for (const Item& item : mEntries) {
        if (item.group) item.group->handleChanged();
        if (item.path) item.path->handleChanged();
        if (item.brush) item.brush->handleChanged();
        if (item.effector) item.effector->handleChanged();
    }
    for (const auto& entry : mShapes) entry.second->handleChanged();
}

// Passes the owner on to whatever holds it: the passes, the nested groups and the shapes cached by
// the last draw. Paths, brushes and effectors are given none here.
void PLGroup::setParent(ShapeDrawingOwner* owner) {
    mOwner = owner;
    mBlendPass->setParent(owner);
    mAreaPass.setOwner(owner);
    for (const Item& item : mEntries) {
        if (item.group) item.group->setParent(owner);
    }
    for (const auto& entry : mShapes) entry.second->setOwner(owner);
}

// The result points into mEntries, so it is good only until the next insertion or removal. Null
// means no such key.
const PLGroup::Item* PLGroup::find(const std::string& key) const {
    auto it = std::find_if(mEntries.begin(), mEntries.end(),
                           [&key](const Item& item) { return item.key == key; });
    return it == mEntries.end() ? nullptr : &*it;
}

// Puts the item into mEntries and its stream into mContents at the same index; removeItem relies
// on the two lists running in step.
std::string PLGroup::insertItem(Item item, int index) {
    const std::string key = item.key;
    // An entry with the same key is taken out first, so adding a path or brush again moves it. The
    // index counts after that removal: moving A to index 2 in A, B, C leaves B, C, and 2 is then
    // past the end, so A is appended.
    removeItem(key);
    std::shared_ptr<BaseStream> stream;
    if (item.group) stream = item.group->streamGroup();
    if (item.path) stream = item.path->streamGroup();
    if (item.brush) stream = item.brush->streamGroup();
    if (item.effector) stream = item.effector->streamGroup();
    const bool append = index < 0 || static_cast<size_t>(index) >= mEntries.size();
    const size_t at = append ? mEntries.size() : static_cast<size_t>(index);
    mEntries.insert(mEntries.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    if (append) {
        mContents->addStream(stream);
    } else {
        mContents->addStream(stream, static_cast<unsigned>(at));
    }
    markChanged();
    return key;
}

std::string PLGroup::addGroup(const std::shared_ptr<PLGroup>& group, int index) {
    if (!group) return std::string();
    // A group brought in from elsewhere may still refer to another owner, so it gets this one
    // before it is listed.
    group->setParent(mOwner);
    Item item;
    // The leading digit of a key tells its kind, which removeKind tests. The counter gives a fresh
    // key per call, so unlike a path or brush, a group added twice is listed twice.
    item.key = "1_group_" + Unique::getUniqueCounter();
    item.group = group;
    return insertItem(std::move(item), index);
}

std::string PLGroup::addPath(const std::shared_ptr<PLPath>& path, int index) {
    if (!path) return std::string();
    Item item;
    item.key = "2_" + path->id();
    item.path = path;
    return insertItem(std::move(item), index);
}

std::string PLGroup::addBrush(const std::shared_ptr<PLBrush>& brush, int index) {
    if (!brush) return std::string();
    Item item;
    item.key = "3_" + brush->id();
    item.brush = brush;
    return insertItem(std::move(item), index);
}

std::string PLGroup::addEffector(const std::shared_ptr<PLEffector>& effector, int index) {
    if (!effector) return std::string();
    Item item;
    item.key = "4_effector_" + Unique::getUniqueCounter();
    item.effector = effector;
    return insertItem(std::move(item), index);
}

void PLGroup::removeItem(const std::string& key) {
    auto it = std::find_if(mEntries.begin(), mEntries.end(),
                           [&key](const Item& item) { return item.key == key; });
    if (it == mEntries.end()) return;
    // The iterator yields the index shared with mContents, so the stream is removed before erase
    // invalidates it.
    mContents->removeStream(static_cast<unsigned>(it - mEntries.begin()));
    mEntries.erase(it);
    markChanged();
}

// Guards the public remove methods against a key of another kind: removePath with a brush's key
// leaves the list alone.
void PLGroup::removeKind(const std::string& key, char kind) {
    if (!key.empty() && key[0] == kind) removeItem(key);
}

std::vector<std::string> PLGroup::items() const {
    std::vector<std::string> keys;
    keys.reserve(mEntries.size());
    for (const Item& item : mEntries) keys.push_back(item.key);
    return keys;
}

// Counts the entries, disabled ones included, through nested groups, and gives up once the cap is
// passed; cap + 1 therefore means "more than cap". With cap 3 and a first entry that is a group of
// five, count is 1, the child is asked with cap 2 and answers 3, and the result is 4.
int64_t PLGroup::itemCount(int64_t cap) const {
    int64_t count = 0;
    for (const Item& item : mEntries) {
        if (++count > cap) break;
        if (item.group) count += item.group->itemCount(cap - count);
        if (count > cap) break;
    }
    return std::min(count, cap + 1);
}

// Estimates from below how many paths the repeaters produce. The return value is the number of
// paths at the end of this group, and made adds up the output of each repeater in the tree. Two
// paths followed by repeaters of at least 3 and 2 copies give 6 and then 12 paths, and made grows
// by 18. Both numbers stop at cap + 1.
int64_t PLGroup::repeatedPaths(int64_t cap, int64_t& made) const {
    int64_t paths = 0;
    for (const Item& item : mEntries) {
        if (!item.enabled()) continue;
        if (item.path) {
            paths = std::min(paths + 1, cap + 1);
        } else if (item.group) {
            paths = std::min(paths + item.group->repeatedPaths(cap, made), cap + 1);
        } else if (auto* repeater = dynamic_cast<const PLRepeatEffector*>(item.effector.get())) {
            // At most (cap + 1) x kMaxCopies: no overflow.
            paths = std::min(paths * repeater->leastCopies(), cap + 1);
            made = std::min(made + paths, cap + 1);
        }
        if (made > cap) break;
    }
    return paths;
}

void PLGroup::removeGroup(const std::string& key) { removeKind(key, kGroup); }
void PLGroup::removePath(const std::string& key) { removeKind(key, kPath); }
void PLGroup::removeBrush(const std::string& key) { removeKind(key, kBrush); }
void PLGroup::removeEffector(const std::string& key) { removeKind(key, kEffector); }

// Null both for an unknown key and for the key of an entry that is not a group.
std::shared_ptr<PLGroup> PLGroup::group(const std::string& key) const {
    const Item* item = find(key);
    return item ? item->group : nullptr;
}

std::shared_ptr<PLBrush> PLGroup::brush(const std::string& key) const {
    const Item* item = find(key);
    return item ? item->brush : nullptr;
}

void PLGroup::setBlendMode(BlendMode mode) {
    mBlendMode = mode;
    setNumberDefault(mBlendModeStream, static_cast<double>(mode));
    markChanged();
}

// Like the other setters of the transform, this changes the value and its stream but not
// mTransform, which is rebuilt in prepareTransformForTime.
void PLGroup::setAnchor(const Vec2T<float>& anchor) {
    mAnchor = anchor;
    setVectorDefault(mAnchorStream, anchor, true);
    markChanged();
}

void PLGroup::setPosition(const Vec2T<float>& position) {
    mPosition = position;
    setVectorDefault(mPositionStream, position, true);
    markChanged();
}

void PLGroup::setScale(const Vec2T<float>& percent) {
    mScale = percent;
    setVectorDefault(mScaleStream, percent, false);
    markChanged();
}

void PLGroup::setRotation(float degrees) {
    mRotation = degrees;
    setNumberDefault(mRotationStream, degrees);
    markChanged();
}

void PLGroup::setOpacity(float percent) {
    mOpacity = percent;
    setNumberDefault(mOpacityStream, percent);
    markChanged();
}

void PLGroup::prepareTransformForTime(const TimeUnit& time) {
    const int64_t ms = ZeSeconds2Milli(time.seconds());
    bool changed = KeyframeStream::LoadValueForTime(mAnchorStream, ms, mAnchor);
    // The load stands before the || so that it runs even when an earlier stream has changed;
    // reversed, the remaining values would go stale.
    changed = KeyframeStream::LoadValueForTime(mPositionStream, ms, mPosition) || changed;
    changed = KeyframeStream::LoadValueForTime(mScaleStream, ms, mScale) || changed;
    changed = KeyframeStream::LoadValueForTime(mSkewStream, ms, mSkew, false) || changed;
    changed = KeyframeStream::LoadValueForTime(mSkewAxisStream, ms, mSkewAxis, false) || changed;
    changed = KeyframeStream::LoadValueForTime(mRotationStream, ms, mRotation, false) || changed;
    changed = KeyframeStream::LoadValueForTime(mOpacityStream, ms, mOpacity, false) || changed;
    if (changed) markChanged();

    // position + R(K(S(p - anchor))), applied in that order.
    AffineT<double> t(1, 0, -static_cast<double>(mAnchor.x), 0, 1, -static_cast<double>(mAnchor.y));
    // Each multiply appends a step after those already in t. With anchor (10, 0), scale 200, no
    // skew, rotation 90 and position (100, 50), the point (15, 0) goes to (5, 0), (10, 0), (0, 10)
    // and finally (100, 60).
    const double sx = mScale.x / 100.0f;
    const double sy = mScale.y / 100.0f;
    t.multiply(AffineT<double>(sx, 0, 0, 0, sy, 0));
    if (mSkew != 0.0f) {
        AffineT<double> skew;
        skew.skewFromAxis(mSkewAxis, -static_cast<double>(mSkew));
        t.multiply(skew);
    }
    const double rad = static_cast<double>(mRotation * kDegreesToRadiansF);
    const double cs = std::cos(rad), sn = std::sin(rad);
    t.multiply(AffineT<double>(cs, -sn, 0, sn, cs, 0));
    t.multiply(AffineT<double>(1, 0, mPosition.x, 0, 1, mPosition.y));
    mTransform = t;
}

// Entry point for the root of the tree. The recursive overload only gathers; the work follows here
// in a fixed order, first the paths and then the effectors, which act on prepared paths.
void PLGroup::prepareForTime(const TimeUnit& time) {
    PathCollectData& data = mRootPathData;
    data.reset();
    prepareForTime(time, data);
    // paths and scales are filled side by side, so the same index belongs to the same path.
    for (size_t i = 0; i < data.paths.size(); ++i)
        data.paths[i]->prepareForTime(time, data.scales[i]);
    // The repeaters of the layer share its room for copies: each runs after those of the
    // groups within its own, so nested repeaters draw from the same room.
    PLRepeatEffector::Work room{WorkLimits::kMaxLayerRepeatCopies,
                                WorkLimits::kMaxLayerRepeatPoints};
    for (auto& entry : data.effectorPaths) {
        PLEffector& effector = *entry.first;
        // The list is handed over only when it differs from the one the effector already holds.
        if (!effector.holdsPaths(entry.second)) effector.setPaths(entry.second);
        effector.prepareForTime(time);
        auto* repeater = dynamic_cast<PLRepeatEffector*>(&effector);
        // The room has to be set before applyEffect, and what was made is read after it. If 1000
        // polylines are left and this repeater makes 300, the next one gets 700.
        if (repeater != nullptr) repeater->setRoom(room);
        effector.applyEffect();
        if (repeater != nullptr) {
            room.polylines -= repeater->made().polylines;
            room.points -= repeater->made().points;
        }
    }
}

// Evaluates this group and its entries into a local collection and then appends that to the
// parent's.
void PLGroup::prepareForTime(const TimeUnit& time, PathCollectData& data) {
    prepareTransformForTime(time);
    if (KeyframeStream::LoadValueForTime(mBlendModeStream,
                                         static_cast<int64_t>(ZeSeconds2Milli(time.seconds())),
                                         mBlendMode, false)) {
        markChanged();
    }
    // Each group has its own scratch, so a nested group can append to this one while its own is in
    // use; as a member it can also be used again next frame.
    PathCollectData& local = mPathScratch;
    local.reset();
    // A point goes through the group's own transform first and then through those of the groups
    // around it.
    local.transform = mTransform;
    local.transform.multiply(data.transform);
    const Mat4T<float> mvp = mOwner != nullptr ? mOwner->mvpMatrix() : Mat4T<float>();
    for (const Item& entry : mEntries) {
        const Item* item = &entry;
        if (!item->enabled()) continue;
        if (item->effector) {
            // An effector gets the paths listed so far, those of earlier nested groups included;
            // paths after it are not affected.
            local.effectorPaths.emplace_back(item->effector, local.paths);
        } else if (item->path) {
            local.paths.push_back(item->path);
            // Pushed together with the path to keep the two lists aligned.
            local.scales.push_back(PLOnScreenScale(mOwner, mvp, local.transform));
        } else if (item->group) {
            item->group->prepareForTime(time, local);
        } else if (item->brush) {
            // Evaluated here so that draw can ask whether it paints.
            item->brush->prepareForTime(time);
        }
    }
    // Handed up when the group is finished. A nested group's effectors thereby stand before an
    // effector that follows the group in its parent, and so run first.
    data.effectorPaths.insert(data.effectorPaths.end(), local.effectorPaths.begin(),
                              local.effectorPaths.end());
    data.paths.insert(data.paths.end(), local.paths.begin(), local.paths.end());
    data.scales.insert(data.scales.end(), local.scales.begin(), local.scales.end());
}

// Puts a nested group's picture under what this group has drawn, by the cheapest of three ways:
// taking it over, copying it, or blending where the two overlap. The child's picture is given back
// afterwards in each case.
bool PLGroup::mergeChild(GLGlobalSettings& settings, PLGroup& child, const TimeUnit& time) {
    BoundedCanvas& picture = child.mCanvas;
    bool merged = true;
    if (!mCanvas.drewSomething()) {
        mCanvas.adopt(picture);
    } else if (!picture.drawn().intersects(mCanvas.drawn())) {
        // Where one of the two is transparent the blend gives the other unchanged.
        merged = mCanvas.copyFrom(settings, picture);
    } else {
        // What the group drew so far is blended over the child's picture.
        mBlendPass->setBlendMode(child.blendMode());
        merged = mCanvas.blendWith(settings, picture, false, *mBlendPass, time);
    }
    picture.release();
    return merged;
}

// Paints one brush into the group's canvas and tells whether anything was drawn. It tries the
// cheaper ways first: directly where nothing lies beneath, then with framebuffer fetch, and last
// through the scratch picture and a blend.
bool PLGroup::paintBrush(GLGlobalSettings& settings, PLShape& shape, const PLBrush& brush,
                         bool above, int width, int height, const TimeUnit& time) {
    // The work is limited to the pixels the shape can reach; a shape off the screen ends here.
    const PixelBox box = shape.screenBox(width, height);
    if (box.empty()) return false;
    if (!mCanvas.drawn().intersects(box)) {
        // Nothing drawn under the paint yet: it goes straight into the group's picture, which
        // is what blending it over (or under) transparent pixels gives.
        if (!mCanvas.beginDraw(settings, width, height, box, false)) return false;
        const bool drew = shape.draw();
        mCanvas.endDraw(drew);
        return drew;
    }
    // Reading the destination back covers normal blending in a flat layer only; other blend modes
    // and 3D layers take the way through the scratch picture.
    if (mOwner != nullptr && !mOwner->is3D() && brush.blendMode() == kBlendNormal &&
        settings.framebufferFetch()) {
        // The paint program lays the paint over (or under) what the group painted, reading it
        // back, each pixel once: no scratch picture, copy or blend pass.
        if (!mCanvas.beginDraw(settings, width, height, box, false)) return false;
        std::shared_ptr<GLRenderDestination> destination =
            settings.mFrameBufferManager->currentDestination();
        PLOverPaint over;
        const bool drew =
            destination &&
            over.begin(*destination, 1, above ? PLPaintBlend::kOver : PLPaintBlend::kUnder) &&
            over.paint(shape);
        // Called also when begin or paint failed, so that the drawing state is wound up before the
        // canvas ends its own pass.
        over.end();
        mCanvas.endDraw(drew);
        // Otherwise (no depth buffer, no program) the way through the scratch picture.
        if (drew) return true;
    }
    if (!mScratch.beginDraw(settings, width, height, box, true)) return false;
    const bool drew = shape.draw();
    mScratch.endDraw(drew);
    if (drew) {
        // Above: the new paint goes over what the group drew so far, otherwise under it. Outside
        // its mesh the paint is transparent, which leaves the group's picture as it is: a flat
        // layer blends within the mesh only.
        if (mOwner != nullptr && !mOwner->is3D()) {
            PLPainter& painter = shape.painter();
            mCanvas.blendWithin(settings, mScratch, above, brush.blendMode(), mAreaPass,
                                painter.transform(), [&painter] { painter.drawGeometry(); });
        } else {
            // In a 3D layer the whole blend pass is used, with the brush's own mode set just
            // before, because the pass is shared with mergeChild.
            mBlendPass->setBlendMode(brush.blendMode());
            mCanvas.blendWith(settings, mScratch, above, *mBlendPass, time);
        }
    }
    // Only the record of what was drawn is dropped, so the next brush can use the scratch again;
    // drawOrCollect releases it after the last entry.
    mScratch.forgetDrawn();
    return drew;
}

// Another blend mode depends on what lies beneath it, so such a brush cannot change places with
// its neighbours.
bool PLGroup::reversibleBrush(const Item& item) {
    // Normal paint that goes under what is drawn: a run of them over nothing gives the same
    // picture drawn last-first, each over the ones before.
    return item.brush && item.brush->valid() && item.brush->blendMode() == kBlendNormal &&
           item.brush->compositeOrder() != kPLCompositeAbove;
}

bool PLGroup::draw(const TimeUnit& time, ShapeCollectData& data) {
    return drawOrCollect(time, data, false);
}

bool PLGroup::collectPaints(const TimeUnit& time, ShapeCollectData& data) {
    return drawOrCollect(time, data, true);
}

// Disabled entries and invalid brushes are passed over, since they paint nothing. One other blend
// mode anywhere below makes the answer false.
bool PLGroup::blendsNormally() const {
    if (blendMode() != kBlendNormal) return false;
    for (const Item& item : mEntries) {
        if (!item.enabled()) continue;
        if (item.brush && item.brush->valid() && item.brush->blendMode() != kBlendNormal)
            return false;
        if (item.group && !item.group->blendsNormally()) return false;
    }
    return true;
}

// Walks the entries once for both public methods. Paths pile up in the local collection, brushes
// paint what has piled up so far, and nested groups add both their paint and their paths. The
// result tells whether the group has anything to show.
bool PLGroup::drawOrCollect(const TimeUnit& time, ShapeCollectData& data, bool collect) {
    const int w = mOwner != nullptr ? mOwner->containerWidth(true) : 0;
    const int h = mOwner != nullptr ? mOwner->containerHeight(true) : 0;
    std::shared_ptr<GLGlobalSettings> settings =
        mOwner != nullptr ? mOwner->glGlobalSettings() : nullptr;
    // Without an owner, settings, a destination or a size nothing is painted, but the walk still
    // runs, because the parent needs the paths and keys it collects.
    const bool canDraw = settings && settings->mFrameBufferManager &&
                         settings->mFrameBufferManager->currentDestination() && w > 0 && h > 0;

    ShapeCollectData& local = mDrawScratch;
    local.reset();
    // The group's percentage scales what comes from the parent: 50 halves it.
    local.opacity = mOpacity * data.opacity / 100.0f;
    local.transform = mTransform;
    local.transform.multiply(data.transform);
    mCanvas.release();
    mPainted.clear();
    mPaintOrder.clear();
    // Last frame's shapes become the old ones. Those needed again move back into mShapes during
    // the walk, and what remains in mOldShapes is let go at the end.
    mOldShapes.swap(mShapes);
    mShapes.clear();

    // Paints one brush over the paths collected so far.
    auto paint = [&](const Item& item, bool above) {
        if (!item.brush->valid() || local.paths.empty() || !canDraw) return;
        // The key joins those of the paths so far and that of the brush. Brush and paths are given
        // to a shape only when it is made, so a different selection has to lead to a different key
        // and a new shape.
        mShapeKey = local.key;
        mShapeKey += item.key;
        std::shared_ptr<PLShape> shape;
        // extract moves the map node itself, so the shape changes maps without being copied or
        // made again.
        auto node = mOldShapes.extract(mShapeKey);
        if (!node.empty()) {
            shape = node.mapped();
            mShapes.insert(std::move(node));
        } else {
            shape = std::make_shared<PLShape>(mOwner);
            shape->setLabel("items " + mShapeKey);
            shape->setPreparePathInside(false);
            shape->setBrush(item.brush);
            shape->addPaths(local.paths);
            mShapes.emplace(mShapeKey, shape);
        }
        // Set anew before each paint: a parent's brush may use the same path object with another
        // transform.
        for (size_t i = 0; i < local.paths.size(); ++i)
            local.paths[i]->setTransform(local.pathTransforms[i]);
        if (!shape->hasPathCaches()) return;
        shape->setOpacity(local.opacity);
        shape->setTransform(local.transform);
        shape->prepareForTime(time);
        if (collect) {
            // Above what the group painted so far, or under it.
            if (shape->screenBox(w, h).empty()) return;
            // mPaintOrder runs from bottom to top, so paint above goes to the back and paint
            // beneath to the front. It holds plain pointers to shapes owned by mShapes.
            if (above) {
                mPaintOrder.push_back(shape.get());
            } else {
                mPaintOrder.push_front(shape.get());
            }
            mPainted.push_back(shape.get());
        } else if (paintBrush(*settings, *shape, *item.brush, above, w, h, time)) {
            mPainted.push_back(shape.get());
        }
    };

    for (size_t index = 0; index < mEntries.size(); ++index) {
        const Item& entry = mEntries[index];
        const Item* item = &entry;
        const std::string& key = entry.key;
        if (!item->enabled()) continue;
        if (item->path) {
            // The path's key joins the shape key, so a brush before this path and the same kind of
            // paint after it get separate shapes. The path's transform starts as the identity,
            // being relative to this group.
            local.key += key;
            local.paths.push_back(item->path);
            local.pathTransforms.emplace_back();
        } else if (item->group) {
            PLGroup& child = *item->group;
            // The child runs before canDraw is tested, so its paths and key reach local even when
            // nothing can be painted.
            if (child.drawOrCollect(time, local, collect) && canDraw) {
                // The child's paints go under what the group painted so far.
                if (collect) {
                    mPaintOrder.insert(mPaintOrder.begin(), child.mPaintOrder.begin(),
                                       child.mPaintOrder.end());
                } else {
                    mergeChild(*settings, child, time);
                }
            } else {
                item->group->mCanvas.release();
            }
        } else if (item->brush) {
            // A run of brushes that each go under the one before, starting on an empty picture
            // (a fill under its stroke): painted last-first, each over the ones before, so the
            // small paint is the one blended.
            size_t last = index;
            // Take a path, then a stroke, then a fill, both set to go beneath. Painted as listed,
            // the fill would be blended under the stroke; turned round, the fill goes straight
            // onto the empty canvas and just the stroke is blended over it, with the same result.
            const bool nothingYet = collect ? mPaintOrder.empty() : !mCanvas.drewSomething();
            if (nothingYet && reversibleBrush(entry)) {
                for (size_t next = index + 1; next < mEntries.size(); ++next) {
                    // A disabled entry does not end the run, but an enabled path, group, effector
                    // or other brush does. A path in between would give the later brushes a
                    // different set of paths.
                    if (!mEntries[next].enabled()) continue;
                    if (!reversibleBrush(mEntries[next])) break;
                    last = next;
                }
            }
            if (last == index) {
                paint(entry, entry.brush->compositeOrder() == kPLCompositeAbove);
                continue;
            }
            // Counts down to index inclusive without the unsigned counter running below zero: with
            // index 2 and last 4 the body sees 4, 3 and 2.
            for (size_t k = last + 1; k-- > index;) {
                if (mEntries[k].enabled()) paint(mEntries[k], true);
            }
            // The run is already painted, so the loop goes on behind it.
            index = last;
        }
    }
    mScratch.release();
    // Drawables not used this frame are released.
    for (auto& entry : mOldShapes) entry.second->unprepare();
    mOldShapes.clear();

    // On the way up a path's transform gains that of the group it leaves. A parent's brush thus
    // sees it relative to the parent, while the parent's own transform comes from the shape.
    for (AffineT<double>& m : local.pathTransforms) m.multiply(mTransform);
    // Passed on even when this group painted nothing, since a later brush of the parent may paint
    // these paths.
    data.key += local.key;
    data.paths.insert(data.paths.end(), local.paths.begin(), local.paths.end());
    data.pathTransforms.insert(data.pathTransforms.end(), local.pathTransforms.begin(),
                               local.pathTransforms.end());
    if (collect) return !mPaintOrder.empty();
    if (!mCanvas.drewSomething()) {
        mCanvas.release();
        return false;
    }
    // The canvas has content only if canDraw was true, so settings and the destination exist here.
    // The destination refers to the canvas's texture, which is why the canvas is kept until the
    // next draw or unprepare.
    settings->mFrameBufferManager->currentDestination()->setTexture(mCanvas.texture());
    return true;
}

// One covering shape is enough, in this group or in an enabled nested one. The answer rests on the
// shapes listed by the last draw.
bool PLGroup::paintsOpaqueCover(int width, int height) const {
    for (const PLShape* shape : mPainted) {
        if (shape->paintsOpaqueCover(width, height)) return true;
    }
    for (const Item& item : mEntries) {
        if (item.group && item.enabled() && item.group->paintsOpaqueCover(width, height))
            return true;
    }
    return false;
}

// Calls f for the painted shapes of the nested groups and then for the group's own, and stops at
// the first false. With nothing painted the result is true.
template <class F>
bool PLGroup::everyPainted(F&& f) const {
    for (const Item& item : mEntries) {
        if (item.group && item.enabled() && !item.group->everyPainted(f)) return false;
    }
    for (PLShape* shape : mPainted) {
        if (!f(*shape)) return false;
    }
    return true;
}

void PLGroup::drawDepth() {
    // The lambda returns true throughout, so the visit is not cut short.
    everyPainted([](PLShape& shape) {
        shape.drawDepth();
        return true;
    });
}

// False as soon as one painted shape has no area to draw; ask this before drawPaintedArea, which
// would not report such a gap.
bool PLGroup::paintedAreaDrawable() const {
    return everyPainted([](const PLShape& shape) { return shape.hasPaintedArea(); });
}

void PLGroup::drawPaintedArea() {
    everyPainted([](PLShape& shape) {
        shape.drawPaintedArea();
        return true;
    });
}

void PLGroup::unprepare() {
    // These lists hold plain pointers into mShapes, so they are emptied before the shapes go.
    mPainted.clear();
    mPaintOrder.clear();
    mCanvas.release();
    mScratch.release();
    mBlendPass->unprepare();
    mAreaPass.unprepare();
    // The shapes go whole, their meshers' scratch with them: the next draw makes them afresh, as
    // the first draw of a fresh tree does.
    for (const auto& entry : mShapes) entry.second->unprepare();
    mShapes.clear();
    for (const Item& item : mEntries) {
        if (item.group) item.group->unprepare();
        // Swapping with an empty temporary gives the vector's memory back, whereas clear would
        // keep its capacity.
        if (item.path) std::vector<std::shared_ptr<PLPathCache>>().swap(item.path->pathCaches());
    }
}

// Milder than unprepare: the geometry of shapes and paths goes, but the shapes, the lists and the
// pictures stay.
void PLGroup::letGoOfGeometry() {
    // The shapes the last draw painted stay listed: without their buffers they have no painted
    // area to draw (PLShape::hasPaintedArea), so paintedAreaDrawable says so.
    for (const auto& entry : mShapes) entry.second->letGoOfGeometry();
    for (const Item& item : mEntries) {
        if (item.group) item.group->letGoOfGeometry();
        if (item.path) std::vector<std::shared_ptr<PLPathCache>>().swap(item.path->pathCaches());
    }
}

// Adds up the cached shapes and the path caches, nested groups included. The pictures in mCanvas
// and mScratch are not part of the sum.
int64_t PLGroup::keptBytes() const {
    int64_t bytes = 0;
    for (const auto& entry : mShapes) bytes += entry.second->keptBytes();
    for (const Item& item : mEntries) {
        if (item.group) bytes += item.group->keptBytes();
        if (item.path) bytes += PLPathCacheBytes(item.path->pathCaches());
    }
    return bytes;
}

}  // namespace Tolvane::Core
