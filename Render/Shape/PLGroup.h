// A node of a shape layer's content tree, the counterpart of an After Effects shape group
// ("ADBE Vector Group"): an ordered list of items whose property groups hang in the group's
// Contents. The shape layer owns one root group and drives it every frame: prepareForTime
// (paths evaluated and flattened at their on-screen scale), draw (paint into a texture of the
// composition's size that becomes the current destination's texture), handleChanged.
//
// This is the part of the shape model the shape layer's drawing path needs now: path items and
// a solid fill painted over every path collected before it (standing in for the brush items of
// the full shape model). Child groups, strokes, gradients, effectors, group transforms and
// blend modes belong to the complete model.
//
// Used on the drawing thread of its tree.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Math/AffineT.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Properties/NamedStreamCollector.h"
#include "Render/Foundation/TimeUnit.h"

namespace Tolvane::Core {

class Brush;
class DrawableShape;
class IndexedGroupStream;
class PLPath;
class Shape;
class ShapeDrawingOwner;
class StencilBuffer;

class PLGroup : public NamedStreamCollector {
public:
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

    // owner: the layer the group draws for, also the parent of the passes it draws with; asked
    // for destinations, textures and its on-screen scale.
    PLGroup(ShapeDrawingOwner* owner);
    // Copies of the items under new keys, bound to the same layer; no GL objects.
    PLGroup(const PLGroup& other);
    PLGroup& operator=(const PLGroup&) = delete;
    ~PLGroup() override;

    bool stateChanged() const override;
    void handleChanged() override;

    void setParent(ShapeDrawingOwner* owner);
    ShapeDrawingOwner* owner() const { return mOwner; }

    // Appends (index < 0 or past the end) or inserts the path; returns its item key.
    std::string addPath(const std::shared_ptr<PLPath>& path, int index);
    void removePath(const std::string& key);
    // A solid fill painted over the paths before it; alpha 0 paints nothing.
    void setFillColor(const ColorT<float>& color);
    const std::vector<std::string>& items() const { return mItems; }

    // Evaluates and flattens the enabled paths for the time, at the scale the layer's
    // mvpMatrix gives them on screen.
    void prepareForTime(const TimeUnit& time);
    // Paints into a fresh texture of the composition's size, made the current destination's
    // texture; false (and the destination untouched) when nothing was painted.
    bool draw(const TimeUnit& time, ShapeCollectData& data);
    void unprepare();

private:
    struct Item {
        std::string key;
        std::shared_ptr<PLPath> path;
    };
    // Rebuilds the outline the fill paints from the paths' current values.
    void buildShape(const ShapeCollectData& collected);
    float onScreenScale() const;

    ShapeDrawingOwner* mOwner;
    std::shared_ptr<IndexedGroupStream> mContents;
    std::vector<std::string> mItems;
    std::vector<Item> mPaths;
    ColorT<float> mFillColor{0.0f, 0.0f, 0.0f, 0.0f};
    bool mShapeDirty = true;
    std::unique_ptr<Shape> mShape;
    std::unique_ptr<Brush> mBrush;
    std::unique_ptr<DrawableShape> mDrawable;
    std::unique_ptr<StencilBuffer> mStencil;
};

}  // namespace Tolvane::Core
