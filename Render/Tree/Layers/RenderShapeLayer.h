// A shape layer: draws its vector content (a tree of shape groups) itself. Every frame
// prepareForFrame paints the root group, already projected into the composition by the layer's
// MVP matrix, into a texture of the composition's size and hands it to the layer's own texture
// source; drawSelf then runs masks, effects, styles and track matte on it and composites it
// with an identity transform: the paint is placed by the matrix it was drawn with, not by the
// compositor. Shape layers are created collapsed (0x80), so their effects run at composition
// size.
//
// The picture costs what is painted: only the box the shapes cover is cleared and drawn, and a
// layer without effects, styles or adjustment, drawn 2D or in a plain (not peeled) 3D batch,
// hands that box to its masks and its compositor, which draws straight into the composition's
// picture within it. Otherwise the rest of the picture is cleared, so that what reads the whole
// picture finds it transparent.
//
// Over a composition picture known to be opaque (the compositor's promise), a plain Normal layer
// at full opacity whose shapes all blend Normal has no picture at all: prepareForFrame only
// prepares its shapes and lists them bottom to top, and drawSelf paints them straight into the
// composition's picture with GL blending, each pixel once per paint (PLShape::drawOver), which
// over opaque pixels gives what compositing the picture would.
//
// A shape layer that is also an adjustment layer applies its effects to what lies below and
// uses its painted shapes (or its masks) as the mask of the adjustment.
//
// The picture exists from prepareForFrame to the end of drawSelf of the same frame. What the
// shapes keep for the next frame (repeater copies, path caches, meshes, GL buffers) is weighed at
// the end of drawSelf against the bound of kept geometry (KeptGeometry), and let go past it.
// Drawing thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "Render/Common/KeptGeometry.h"
#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/Math/Mat4T.h"
#include "Render/GPU/BoundedCanvas.h"
#include "Render/Shape/PLGroup.h"
#include "Render/Shape/PLPatternShader.h"
#include "Render/Tree/Layers/RenderAVLayer.h"

namespace Tolvane::Core {

class GLGlobalSettings;
class GLRenderDestination;

class RenderShapeLayer : public RenderAVLayer {
public:
    explicit RenderShapeLayer(RenderComp* comp);
    // The content copied and bound to the copy, with a texture source of its own.
    RenderShapeLayer(const RenderShapeLayer& other);
    RenderShapeLayer& operator=(const RenderShapeLayer&) = delete;
    ~RenderShapeLayer() override;

    // Paints the shapes for the frame, then the source layer's preparation.
    void prepareForFrame(const TimeUnit& time) override;
    // Masks, effects, styles, track matte and compositing; always true. Then the geometry the
    // shapes keep for the next frame is weighed (keepOrLetGo).
    bool drawSelf(const std::shared_ptr<GLTexture>& background, const TimeUnit& time) override;
    // Also lets go of the geometry kept for the next frame: a layer out of its time keeps none.
    void unprepare() override;
    // The bytes of geometry the layer's shapes keep for its next frame (PLGroup::keptBytes).
    int64_t keptGeometryBytes() const;
    // projection x view x world (3D) or the composition's orthographic projection x world.
    Mat4T<float> mvpMatrix() override { return mMVP; }
    // The smallest rectangle holding every painted path under its transform; (0, 0, 0, 0)
    // before anything was painted.
    RectT<float> layerRect() override;

    // A plain 2D layer (no effects, styles, adjustment or mipmaps; a track matte is fine) whose
    // picture is drawn into the composition's picture in place.
    bool compositesInPlace() const override;
    // A 3D layer of a plain (not peeled) batch whose picture is bounded by its paint
    // (pictureBoundedInBatch), without a track matte.
    bool compositesInPlaceInBatch() const override;
    bool handedOverOpaquePicture() const override { return mHandedOverOpaque; }
    // The picture is used only within the painted box: no effect, style, adjustment or 3D
    // drawing reads it whole.
    bool pictureBoundedByPaint() const;
    // The same for a 3D layer drawn in a plain batch: painted against the batch's depth and
    // composited without depth, with no effect, style, adjustment or mipmaps; not peeled.
    bool pictureBoundedInBatch() const;

    const std::shared_ptr<PLGroup>& rootShapeGroup() const { return mRootShapeGroup; }
    // The shape items of the layer's content at any depth (PLGroup::itemCount): more than cap
    // come back as cap + 1.
    int64_t shapeItems(int64_t cap) const;
    // More shape items than WorkLimits::kMaxLayerShapeItems allows: the tree is refused where it
    // is built.
    bool carriesTooManyShapeItems() const;
    // The layer's repeaters make more copies of paths in every frame than
    // WorkLimits::kMaxLayerRepeatCopies allows (PLGroup::repeatedPaths): the tree is refused
    // where it is built.
    bool repeatsTooManyCopies() const;
    // Counts an item a reader is about to build: false once one more than the table allows was
    // counted, and the reader builds no further items for the layer (the one past the bound is
    // enough for the tree to be refused when it is weighed).
    // The tree's readers count their items as well: past WorkLimits::kMaxTemplateShapeItems
    // none is built for any layer (RenderManager::admitsShapeItemRead).
    bool admitsShapeItem();
    // The pixels of the composition's destination the last prepared picture covers.
    const PixelBox& pictureBox() const { return mPictureBox; }
    const PLGroup::ShapeCollectData& collectData() const { return mCollectData; }
    // Whether what the layer shows is its shapes' paints and nothing more (no masks, effects,
    // styles or 3D): transparent outside the area its root group's drawPaintedArea draws. For
    // a layer above that reads it as its matte.
    bool paintsOnlyItsShapes() const;

private:
    void createTextureSource();
    // drawSelf's drawing.
    bool compositeSelf(const std::shared_ptr<GLTexture>& background, const TimeUnit& time);
    // Once drawn, the geometry the shapes keep is counted in the frame's account of kept
    // geometry (KeptGeometry); past its bound the layer lets go of it (PLGroup::letGoOfGeometry)
    // and builds it again when next drawn.
    void keepOrLetGo();
    // Whether this frame's shapes are painted straight into the destination's picture in
    // drawSelf (a plain Normal layer at full opacity whose shapes all blend Normal, drawn into
    // the composition's picture itself): over an opaque picture by GL's blend, over any other
    // by the paint programs that read the picture back (where the context has them). Takes the
    // compositor's promises of an in-place draw and an opaque picture; sets mPaintBlend. A
    // layer under a track matte, or below full opacity without one, qualifies with one paint
    // (the matte or the opacity cut into that paint's alpha gives what cutting the picture
    // would); its shapes are listed here to count them, and listed says so.
    bool paintsStraightOver(const GLRenderDestination& destination, GLGlobalSettings& settings,
                            const TimeUnit& local, bool& listed);
    // False, with nothing painted, when the destination's depth buffer or a paint's program
    // cannot be used.
    bool paintStraightOver();
    // The matte layer when this frame's matte is nothing but its shapes' paints
    // (paintsOnlyItsShapes); null otherwise.
    RenderShapeLayer* matteOfPaintedArea() const;
    // Paints the shapes into the layer's picture (mPicture) through destination; the picture's
    // texture, or null when nothing was painted.
    std::shared_ptr<GLTexture> paintPicture(const TimeUnit& local, GLRenderDestination& destination,
                                            GLGlobalSettings& settings);
    // As the bottom layer of its composition (the background is the tree's transparent
    // picture), a plain layer at full opacity hands its picture over as the composition's
    // picture; true when it did.
    bool handOverAsBottomLayer(const std::shared_ptr<GLTexture>& background);

    std::shared_ptr<PLGroup> mRootShapeGroup;
    // The picture of the frame, from prepareForFrame to the end of drawSelf.
    BoundedCanvas mPicture;
    PixelBox mPictureBox;
    bool mPictureBounded = false;
    // The last drawSelf handed over a picture that an opaque fill covers whole.
    bool mHandedOverOpaque = false;
    // prepareForFrame listed the shapes (perhaps none) for paintStraightOver instead of
    // painting a picture.
    bool mPaintInPlace = false;
    // How the listed shapes are laid over the picture: by GL's blend (opaque picture) or by
    // their programs.
    PLPaintBlend mPaintBlend = PLPaintBlend::kPlain;
    // The layer's opacity when paintsStraightOver chose to paint in place: every paint's alpha
    // is taken times it.
    float mPaintAlpha = 1.0f;
    Mat4T<float> mMVP;
    PLGroup::ShapeCollectData mCollectData;
    // What the layer counted in the account of kept geometry.
    KeptGeometry::Holding mKept;
    // Items readers counted for the layer (admitsShapeItem).
    int64_t mShapeItemsRead = 0;
    // The frame (RenderManager::drawnFrames) and local time at which the layer's items were
    // last counted, and whether they were admitted then.
    uint64_t mCountedFrame = 0;
    double mCountedTime = 0.0;
    bool mAdmitted = true;
};

}  // namespace Tolvane::Core
