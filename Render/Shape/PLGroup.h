// A node of a shape layer's content tree, the counterpart of an After Effects shape group
// ("ADBE Vector Group"): an ordered list of items (child groups, paths, brushes that paint the
// paths before them, effectors that rewrite the paths before them) whose property groups hang
// in the group's Contents, a 2D transform with opacity (Transform) and a blend mode.
//
// The shape layer owns one root group and drives it every frame: prepareForTime evaluates the
// transforms, prepares and flattens every path at its on-screen scale and runs the effectors;
// draw paints every valid brush over the paths collected before it (one PLShape per brush and
// path set, kept across frames while the set is the same and the layer in its time) and
// composites brushes and child groups into one picture by blend mode and composite order; then
// handleChanged. Each paint costs its own pixels: a brush whose screen box holds nothing drawn yet
// is painted straight into the group's picture, a Normal one that lands on drawn pixels is laid
// over or under them by its own program where the context can read back the pixels it draws on
// (PLOverPaint with framebuffer fetch), any other is painted into a scratch picture and blended in
// within its mesh or box, and a child's picture is taken over, copied or blended within the child's
// drawn box.
//
// Item keys start with the kind: "1_group_<n>", "2_<path id>", "3_<brush id>",
// "4_effector_<n>". Used on the drawing thread of its tree.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Render/Foundation/Math/AffineT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedStreamCollector.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/GPU/AreaBlendPass.h"
#include "Render/GPU/BlendMode.h"
#include "Render/GPU/BoundedCanvas.h"

namespace Tolvane::Core {

class AEBlendPass;
class GLGlobalSettings;
class GLTexture;
class IndexedGroupStream;
class NamedGroupStream;
class PLBrush;
class PLEffector;
class PLPath;
class PLShape;
class ShapeDrawingOwner;

class PLGroup : public NamedStreamCollector {
public:
    // What prepareForTime collects through the tree.
    struct PathCollectData {
        AffineT<double> transform;
        std::vector<std::pair<std::shared_ptr<PLEffector>, std::vector<std::shared_ptr<PLPath>>>>
            effectorPaths;
        std::vector<std::shared_ptr<PLPath>> paths;
        std::vector<float> scales;
        void reset() {
            transform = AffineT<double>();
            effectorPaths.clear();
            paths.clear();
            scales.clear();
        }
    };

    // What draw hands up to the caller (the accumulator of a draw through the tree).
    struct ShapeCollectData {
        float opacity = 100.0f;     // accumulated opacity, percent
        AffineT<double> transform;  // accumulated transform
        std::string key;            // the item keys of the paths handed up, concatenated
        std::vector<std::shared_ptr<PLPath>> paths;
        std::vector<AffineT<double>> pathTransforms;  // per path, relative to the receiver
        // Back to the start of a draw; the lists keep their storage for the next frame.
        void reset() {
            opacity = 100.0f;
            transform = AffineT<double>();
            key.clear();
            paths.clear();
            pathTransforms.clear();
        }
    };

    // owner: the layer the group draws for, also the parent of its blend pass; asked for
    // destinations, textures, its matrix and its on-screen scale.
    explicit PLGroup(ShapeDrawingOwner* owner);
    // Copies of the streams and of every item under new keys, bound to the same layer; no GL
    // objects.
    PLGroup(const PLGroup& other);
    PLGroup& operator=(const PLGroup&) = delete;
    ~PLGroup() override;

    bool stateChanged() const override;
    void handleChanged() override;

    // Stores the owner and hands it to the blend pass, the shapes and every child group.
    void setParent(ShapeDrawingOwner* owner);
    ShapeDrawingOwner* owner() const { return mOwner; }

    // Each stores the item (replacing one of the same key), inserts its key into the drawing
    // order (index < 0 or past the end appends) and returns the key; empty for a null item.
    std::string addGroup(const std::shared_ptr<PLGroup>& group, int index);
    std::string addPath(const std::shared_ptr<PLPath>& path, int index);
    std::string addBrush(const std::shared_ptr<PLBrush>& brush, int index);
    std::string addEffector(const std::shared_ptr<PLEffector>& effector, int index);
    void removeItem(const std::string& key);
    void removeGroup(const std::string& key);
    void removePath(const std::string& key);
    void removeBrush(const std::string& key);
    void removeEffector(const std::string& key);
    std::vector<std::string> items() const;
    // The items of the group and of its groups at any depth (each child group counts itself and
    // its items); counting stops once it passes cap, and more than cap comes back as cap + 1.
    int64_t itemCount(int64_t cap) const;
    // The polylines the enabled paths of the group and of its groups make once its repeaters
    // ran, each path counted as one and each repeater multiplying the paths before it in its
    // group (those of the groups before it included) by its least copies; the copies every
    // repeater at any depth makes are added to made. What a layer's repeaters make at least:
    // counting stops past cap, and more than cap comes back as cap + 1.
    int64_t repeatedPaths(int64_t cap, int64_t& made) const;
    std::shared_ptr<PLGroup> group(const std::string& key) const;
    std::shared_ptr<PLBrush> brush(const std::string& key) const;

    // Set the stream's default (dropping its keyframes) and the current value.
    void setBlendMode(BlendMode mode);
    void setAnchor(const Vec2T<float>& anchor);
    void setPosition(const Vec2T<float>& position);
    void setScale(const Vec2T<float>& percent);
    void setRotation(float degrees);
    void setOpacity(float percent);

    // Evaluates the transform streams into the current values and the affine.
    void prepareTransformForTime(const TimeUnit& time);
    // The root's per-frame preparation: paths at their on-screen scales, then the effectors.
    void prepareForTime(const TimeUnit& time);
    void prepareForTime(const TimeUnit& time, PathCollectData& data);
    // Paints into a picture of the composition's size of which only the painted boxes are in use
    // (canvas); true when the group painted something. The picture is then also the current
    // destination's texture, and stays with the group until the caller takes or releases it.
    bool draw(const TimeUnit& time, ShapeCollectData& data);
    // As draw, but paints nothing: prepares every shape and lists the ones draw would paint in
    // paintOrder, bottom to top, for a caller that paints them itself straight over an opaque
    // picture (PLShape::drawOver). Only for a tree that blendsNormally, where painting them one
    // over the other in that order gives what compositing the picture draw makes would give.
    // True when something is to be painted.
    bool collectPaints(const TimeUnit& time, ShapeCollectData& data);
    const std::deque<PLShape*>& paintOrder() const { return mPaintOrder; }
    // The group, every valid enabled brush and every enabled child group blend Normal (for the
    // values prepareForTime evaluated).
    bool blendsNormally() const;
    // Whether the picture the last draw made is opaque over the whole width x height
    // destination: one of its paints, or of its child groups' paints, covers it with an opaque
    // fill (PLShape::paintsOpaqueCover). Painting more over an opaque pixel, in any mode, leaves
    // it opaque.
    bool paintsOpaqueCover(int width, int height) const;
    BoundedCanvas& canvas() { return mCanvas; }
    // Writes the depth of everything the last draw painted into the current destination (the
    // caller binds it with its depth buffer and masks colour writes).
    void drawDepth();
    // Whether drawPaintedArea can draw the area of every shape the last draw painted.
    bool paintedAreaDrawable() const;
    // Draws the area of every shape the last draw painted (bands included) into the current
    // destination; the caller masks colour writes. The picture draw made is transparent
    // outside it.
    void drawPaintedArea();
    // Lets the pictures and the shapes go (their meshes, GL buffers and programs), and the
    // caches of the paths: every piece of geometry kept for the next frame. The next draw makes
    // the shapes afresh.
    void unprepare();
    // Lets go of the geometry the group and its groups keep for the next frame: the caches of
    // their paths (the copies repeaters made among them) and their shapes' meshes and GL
    // buffers (PLShape::letGoOfGeometry). The next prepareForTime and draw build them again,
    // with the same result.
    void letGoOfGeometry();
    // The bytes letGoOfGeometry lets go of (PLPathCacheBytes of every path's caches, and
    // PLShape::keptBytes of every shape).
    int64_t keptBytes() const;

    const AffineT<double>& transform() const { return mTransform; }
    float opacity() const { return mOpacity; }
    BlendMode blendMode() const { return static_cast<BlendMode>(mBlendMode); }
    const std::map<std::string, std::shared_ptr<PLShape>>& shapes() const { return mShapes; }
    const std::shared_ptr<NamedGroupStream>& transformGroup() const { return mTransformGroup; }
    const std::shared_ptr<IndexedGroupStream>& contents() const { return mContents; }

private:
    enum Kind { kGroup = '1', kPath = '2', kBrush = '3', kEffector = '4' };
    struct Item {
        std::string key;
        std::shared_ptr<PLGroup> group;
        std::shared_ptr<PLPath> path;
        std::shared_ptr<PLBrush> brush;
        std::shared_ptr<PLEffector> effector;
        bool enabled() const;
    };
    // Calls f on every shape the last draw painted (child groups' first) while f returns true;
    // whether every call did.
    template <class F>
    bool everyPainted(F&& f) const;

    void createTransformStreams();
    std::string insertItem(Item item, int index);
    void removeKind(const std::string& key, char kind);
    const Item* find(const std::string& key) const;
    // Brings a child's picture into the group's: taken over when the group drew nothing yet,
    // copied where the two do not meet, else blended under what the group drew by the child's
    // blend mode. The child's picture is released.
    bool mergeChild(GLGlobalSettings& settings, PLGroup& child, const TimeUnit& time);
    // Paints the prepared shape within its screen box: straight into the group's picture where
    // nothing is drawn there yet, otherwise into the scratch picture and blended over (above) or
    // under what the group drew, by the brush's blend mode, within the shape's mesh. True when
    // it painted.
    bool paintBrush(GLGlobalSettings& settings, PLShape& shape, const PLBrush& brush, bool above,
                    int width, int height, const TimeUnit& time);
    // A valid Normal brush whose paint goes under what the group drew before it.
    static bool reversibleBrush(const Item& item);
    // draw, or with collect collectPaints.
    bool drawOrCollect(const TimeUnit& time, ShapeCollectData& data, bool collect);

    ShapeDrawingOwner* mOwner;
    std::shared_ptr<KeyframeStream> mBlendModeStream;
    std::shared_ptr<IndexedGroupStream> mContents;
    std::shared_ptr<NamedGroupStream> mTransformGroup;
    std::shared_ptr<KeyframeStream> mAnchorStream;
    std::shared_ptr<KeyframeStream> mPositionStream;
    std::shared_ptr<KeyframeStream> mScaleStream;
    std::shared_ptr<KeyframeStream> mSkewStream;
    std::shared_ptr<KeyframeStream> mSkewAxisStream;
    std::shared_ptr<KeyframeStream> mRotationStream;
    std::shared_ptr<KeyframeStream> mOpacityStream;
    Vec2T<float> mAnchor{0.0f, 0.0f};
    Vec2T<float> mPosition{0.0f, 0.0f};
    Vec2T<float> mScale{0.0f, 0.0f};
    float mSkew = 0.0f;
    float mSkewAxis = 0.0f;
    float mRotation = 0.0f;
    float mOpacity = 100.0f;
    AffineT<double> mTransform;
    int mBlendMode = kBlendNormal;
    std::unique_ptr<AEBlendPass> mBlendPass;
    AreaBlendPass mAreaPass;
    // In drawing order, which is also the order of the Contents streams.
    std::vector<Item> mEntries;
    std::map<std::string, std::shared_ptr<PLShape>> mShapes;
    std::map<std::string, std::shared_ptr<PLShape>> mOldShapes;
    // The group's picture of the frame, and where a brush that lands on drawn pixels paints
    // before it is blended in.
    BoundedCanvas mCanvas;
    BoundedCanvas mScratch;
    // The shapes the last draw painted, for drawDepth.
    std::vector<PLShape*> mPainted;
    // What the last collectPaints listed, bottom to top.
    std::deque<PLShape*> mPaintOrder;
    // Per-frame scratch kept for its storage.
    PathCollectData mRootPathData;
    PathCollectData mPathScratch;
    ShapeCollectData mDrawScratch;
    std::string mShapeKey;
};

}  // namespace Tolvane::Core
