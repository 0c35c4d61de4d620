/*
 * Draws a collage: a layout model supplies polygon cells, and each drawn cell is filled with the
 * picture of a chosen layer. prepareForFrame must come first; it builds the model when the layout
 * choice changes and writes the frame's points, sliders and inset into it. drawSelf then gathers
 * the pictures, which may prepare other layers, and paints the cells as image-filled shapes
 * attached to a private cell layer. Those shapes are kept between frames and hold a raw pointer to
 * that layer, so they must be dropped before it is. generateSourceTime works apart from this,
 * reading the streams itself for the time it is asked about.
 */
#include "Render/Effects/SuperGrid/SuperGrid.h"

#include <cmath>

#include "Render/Effects/SuperGrid/SuperGridLayoutManager.h"
#include "Render/Effects/SuperGrid/SuperGridLayoutModel.h"
#include "Render/Effects/SuperGrid/SuperGridRenderLayer.h"
#include "Render/GPU/Driver.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Shape/PLImageFillBrush.h"
#include "Render/Shape/PLPath.h"
#include "Render/Shape/PLShape.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<SuperGrid> SuperGridHelper(SuperGrid::kMatchName);

// Rows of a cell's four streams.
enum CellField { kCellLayer = 0, kCellOffsetX = 1, kCellOffsetY = 2, kCellScale = 3 };

// The layouts value of the first layout.
constexpr int32_t kFirstLayoutsValue = 2;

}  // namespace

const ParameterTable<SuperGrid>& SuperGrid::Parameters() {
    using Row = ParameterTable<SuperGrid>::Row;
    // Layouts must stay the first row, because generateSourceTime loads it as row 0.
    static const ParameterTable<SuperGrid> table({
        Row::Integer(2, "Layouts", &SuperGrid::mLayouts, kFirstLayoutsValue),
        Row::Integer(3, "Fit Type", &SuperGrid::mFitType, 1),
        Row::Number(4, "Edge Inset", &SuperGrid::mEdgeInset, 0.0),
        Row::Percent(5, "Round Corner", &SuperGrid::mRoundCorner, 0.0),
    });
    return table;
}

// The order of this list is the row numbering: the fixed parameters, then points, sliders and
// cells. pointRow, sliderRow and cellRow index both this list and the streams created from it, so
// a change of order here has to be matched there. The list is built once, on the first call.
const std::vector<ParameterDescription>& SuperGrid::AllDescriptions() {
    static const std::vector<ParameterDescription> descriptions = [] {
        std::vector<ParameterDescription> all = Parameters().descriptions();
        // Point keys start at 7 and slider keys at 33, while cell keys start at 44. Keys therefore
        // stay distinct only up to 26 points and 11 sliders.
        for (int n = 1; n <= kPointCount; ++n) {
            all.push_back({ParameterKey(n + 6),
                           "Point " + std::to_string(n),
                           ParameterKind::kPoint2D,
                           PropertyValue(Vec2T<float>(0.0f, 0.0f), true),
                           {},
                           {}});
        }
        for (int n = 1; n <= kSliderCount; ++n) {
            all.push_back({ParameterKey(n + 32),
                           "Slider " + std::to_string(n),
                           ParameterKind::kPercent,
                           PropertyValue(0.0, PropertyValue::kNumber),
                           {},
                           {}});
        }
        for (int cell = 0; cell < kCellCount; ++cell) {
            // Each cell takes four keys out of a stride of six: the first cell has 44 to 47, the
            // second 50 to 53. The names carry the key and not the cell number, as in "P44 Layer"
            // and "P50 Layer".
            const int first = 44 + 6 * cell;
            const std::string p = "P";
            all.push_back({ParameterKey(first),
                           p + std::to_string(first) + " Layer",
                           ParameterKind::kLayer,
                           PropertyValue(std::string()),
                           {},
                           {}});
            all.push_back({ParameterKey(first + 1),
                           p + std::to_string(first + 1) + " X offset",
                           ParameterKind::kInteger,
                           PropertyValue(2.0, PropertyValue::kNumber),
                           {},
                           {}});
            all.push_back({ParameterKey(first + 2),
                           p + std::to_string(first + 2) + " Y offset",
                           ParameterKind::kInteger,
                           PropertyValue(2.0, PropertyValue::kNumber),
                           {},
                           {}});
            all.push_back({ParameterKey(first + 3),
                           p + std::to_string(first + 3) + " Scale",
                           ParameterKind::kInteger,
                           PropertyValue(2.0, PropertyValue::kNumber),
                           {},
                           {}});
        }
        return all;
    }();
    return descriptions;
}

SuperGrid::SuperGrid(RenderLayer* layer) : RenderEffect(layer, kMatchName) {
    mParameters.create(AllDescriptions(), *mStreamGroup);
    ensureCellLayer();
}

// The clone gets a cell layer of its own in the source layer's composition. Layout model and
// shapes are not taken over; they are built when the clone is first prepared and drawn.
SuperGrid::SuperGrid(const SuperGrid& other) : RenderEffect(other) {
    RenderLayer* layer = RenderLayer::parentLayerOf(other);
    mCellLayer = std::make_unique<SuperGridRenderLayer>(layer ? layer->parentComp() : nullptr);
}

SuperGrid::~SuperGrid() {
    // Shapes go first, as they were created with a raw pointer to the cell layer released next.
    mPolygonShapes.clear();
    mCellLayer.reset();
    mLayoutModel.reset();
}

void SuperGrid::ensureCellLayer() {
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    RenderComp* comp = layer != nullptr ? layer->parentComp() : nullptr;
    // The cell layer belongs to one composition, so it is kept while that stays the same and
    // replaced when the effect's layer has moved to another.
    if (mCellLayer && mCellLayer->parentComp() == comp) return;
    // The shapes were made for the old layer.
    mPolygonShapes.clear();
    // The assignment destroys the old layer, so it has to come after the shapes are cleared.
    mCellLayer = std::make_unique<SuperGridRenderLayer>(comp);
}

// Picks the size to draw at: the effect's own size for a sub effect or without a layer, otherwise
// the layer's extended size, and the plain layer size when no extended one is set.
Vec2i SuperGrid::effectSize() {
    if (mIsSubEffect) return Vec2i(width(false), height(false));
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    if (layer == nullptr) return Vec2i(width(false), height(false));
    const Vec2i extended = layer->layerSizeExtendData().size;
    // One side other than zero is enough for the extended size to count as set.
    if (extended.x != 0 || extended.y != 0) return extended;
    return Vec2i(layer->width(false), layer->height(false));
}

void SuperGrid::prepareForFrame(const TimeUnit& time) {
    ensureCellLayer();
    // Must be read before load overwrites mLayouts; the comparison below is what makes parseParams
    // rebuild the model.
    const int32_t previous = mLayouts;
    Parameters().load(mParameters, time.millSeconds(), *this);
    if (mLayouts != previous) mLayoutChanged = true;
    const Vec2i size = effectSize();
    parseParams(time, Vec2T<float>(static_cast<float>(size.x), static_cast<float>(size.y)));
    RenderEffect::prepareForFrame(time);
}

void SuperGrid::parseParams(const TimeUnit& time, const Vec2T<float>& size) {
    // A change of size alone does not rebuild the model: it keeps the size it was created with,
    // and drawSelf scales from that to the view. A missing model is tried again on each frame.
    if (!mLayoutModel || mLayoutChanged) {
        // Layouts counts from 2 while the manager counts from 0, so a value of 2 asks for layout 0
        // and 5 for layout 3.
        mLayoutModel =
            SuperGridLayoutManager::shared().createGridLayout(mLayouts - kFirstLayoutsValue, size);
        mModelLayouts = mLayouts;
        mLayoutChanged = false;
        if (!mLayoutModel) {
            // Reported once per value; the effect then draws nothing.
            if (!mWarnedLayouts) {
                ZELogWarn("ZE_SuperGrid: Layouts %d names no collage layout; the effect is skipped",
                          mLayouts);
            }
            mWarnedLayouts = true;
        } else {
            mWarnedLayouts = false;
        }
    }
    // Cleared ahead of the early return, so that without a model no values of the previous layout
    // remain.
    mPointValues.clear();
    mSliderValues.clear();
    mPolygonParms.clear();
    if (!mLayoutModel) return;
    SuperGridLayoutModel& model = *mLayoutModel;
    const int64_t ms = time.millSeconds();
    const std::vector<ParameterDescription>& rows = AllDescriptions();

    // The layout decides how many rows are read, capped at the streams that exist. Corner points
    // beyond kPointCount get no value and keep the place the model gave them; sliders and cells
    // are capped the same way.
    const int corners = std::min<int>(static_cast<int>(model.numCornerPoints()), kPointCount);
    mPointValues.resize(corners);
    for (int j = 0; j < corners; ++j)
        mParameters.load(pointRow(j), rows[pointRow(j)], ms, mPointValues[j]);
    const int sliders = std::min<int>(static_cast<int>(model.numVectorPoints()), kSliderCount);
    mSliderValues.resize(sliders);
    for (int k = 0; k < sliders; ++k)
        mParameters.load(sliderRow(k), rows[sliderRow(k)], ms, mSliderValues[k]);
    const int cells = std::min<int>(static_cast<int>(model.numPolygons()), kCellCount);
    mPolygonParms.resize(cells);
    for (int i = 0; i < cells; ++i) {
        PolygonParm& parm = mPolygonParms[i];
        // The Scale row is an integer stream, so it is loaded into an integer first and then
        // widened for the fraction computed in drawSelf.
        int32_t scale = 0;
        mParameters.load(cellRow(i, kCellLayer), rows[cellRow(i, kCellLayer)], ms, parm.layerId);
        mParameters.load(cellRow(i, kCellOffsetX), rows[cellRow(i, kCellOffsetX)], ms,
                         parm.offsetX);
        mParameters.load(cellRow(i, kCellOffsetY), rows[cellRow(i, kCellOffsetY)], ms,
                         parm.offsetY);
        mParameters.load(cellRow(i, kCellScale), rows[cellRow(i, kCellScale)], ms, scale);
        parm.scale = static_cast<float>(scale);
    }

    // Values are matched to model points by position: Point 1 drives the first corner point,
    // Slider 1 the first vector point.
    for (int j = 0; j < corners; ++j) model.setPoint(model.getCornerPointID(j), mPointValues[j]);
    // The slider rows already hold fractions (percent / 100).
    for (int k = 0; k < sliders; ++k)
        model.setPointScalar(model.getVectorPointID(k), mSliderValues[k]);
    // Comes last so that the inset is applied to this frame's points and sliders, not to those of
    // the frame before.
    model.updateEdgeInset(mEdgeInset);
}

// Finds the texture for one cell. It tries the named layer of the same composition, then falls
// back to the placeholder; the result is null only when there are no GL settings to take a
// placeholder from.
std::shared_ptr<GLTexture> SuperGrid::pictureFor(const std::string& layerId,
                                                 const std::shared_ptr<GLTexture>& input,
                                                 const TimeUnit& time) {
    RenderLayer* own = RenderLayer::parentLayerOf(*this);
    RenderComp* comp = own != nullptr ? own->parentComp() : nullptr;
    // A sub effect, a missing composition or an empty id all leave the layer null, which leads to
    // the placeholder below.
    RenderLayer* layer =
        !mIsSubEffect && comp != nullptr && !layerId.empty() ? comp->layer(layerId) : nullptr;
    std::shared_ptr<GLTexture> picture;
    // When the cell names the layer that carries the effect, an adjustment layer uses the effect's
    // input. An AV layer gives its pure source texture instead of that input, and other kinds give
    // nothing.
    if (layer != nullptr && layer == own) {
        RenderAVLayer* ownAV = dynamic_cast<RenderAVLayer*>(own);
        picture = own->isAdjustmentLayer() ? input
                  : ownAV != nullptr       ? ownAV->getPureSourceTexture()
                                           : nullptr;
    } else if (RenderAVLayer* other = dynamic_cast<RenderAVLayer*>(layer)) {
        // own cannot be null here, as the layer was found through its composition. The other layer
        // is a sibling, so it needs the composition's time, not this layer's local time.
        const TimeUnit parentTime = own->localTimeToParentTime(time);
        if (other->visibleAt(parentTime)) other->prepareForFrameForce(parentTime);
        picture = other->getPureSourceTexture();
    }
    // Texture id 0 is OpenGL's name for no texture, so such a picture counts as missing.
    if (picture && picture->id != 0) return picture;
    // No such layer, or one without a picture: the tree's transparent placeholder.
    std::shared_ptr<GLGlobalSettings> settings = own != nullptr ? own->glGlobalSettings() : nullptr;
    return settings ? std::make_shared<GLTexture>(settings->mPlaceholderTexture) : nullptr;
}

bool SuperGrid::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) {
    if (!input) return false;
    RenderLayer* own = RenderLayer::parentLayerOf(*this);
    std::shared_ptr<GLGlobalSettings> settings = own != nullptr ? own->glGlobalSettings() : nullptr;
    // Outside the catalogue there is nothing to draw: the layer keeps its picture.
    if (!settings || !mLayoutModel || !mCellLayer) return false;
    // Pictures first: preparing another layer may draw and bind its own targets.
    mPictures.clear();
    for (const PolygonParm& parm : mPolygonParms) {
        // Pictures are kept by layer id, so cells that share a layer prepare it once. Testing for
        // the key and not the value means that a null result is not looked up again either.
        if (mPictures.count(parm.layerId) == 0)
            mPictures[parm.layerId] = pictureFor(parm.layerId, input, time);
    }
    settings->mFrameBufferManager->useCurrentDestination(true);

    const Vec2i size = effectSize();
    const Vec2T<float> view(static_cast<float>(size.x), static_cast<float>(size.y));
    mCellLayer->setViewSize(size.x, size.y);
    const Vec2T<float> layout = mLayoutModel->getSize();
    // Layout units to view pixels, per axis: a layout 1000 wide in a view 500 wide gives 0.5. An
    // empty layout gives 0 instead of dividing by zero, and the image transform below checks for
    // that.
    const Vec2T<float> s(layout.x != 0.0f ? view.x / layout.x : 0.0f,
                         layout.y != 0.0f ? view.y / layout.y : 0.0f);

    OpenGLSuite* gl = Driver::GL();
    gl->glEnable(GL_BLEND);
    // Colour is weighted by source alpha, but alpha itself is added at full weight so that
    // coverage builds up correctly: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75, where weighting it
    // too would give 0.5.
    gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    const size_t cells = std::min(mPolygonParms.size(), mLayoutModel->numPolygons());
    for (size_t i = 0; i < cells; ++i) {
        const PolygonParm& parm = mPolygonParms[i];
        SuperGridPolygonModel& polygon = *mLayoutModel->polygon(i);
        const std::shared_ptr<GLTexture>& picture = mPictures[parm.layerId];
        if (!picture) continue;
        // Shapes are kept per cell index, so a cell reuses the same shape from frame to frame.
        const std::string key = std::to_string(i);
        auto found = mPolygonShapes.find(key);
        std::shared_ptr<PLShape> shape;
        if (found == mPolygonShapes.end()) {
            const RectT<float> bounds = polygon.getBounds();
            // A cell under one pixel is skipped; the other cells are still drawn.
            if (bounds.width < 1.0f || bounds.height < 1.0f) continue;
            shape = std::make_shared<PLShape>(mCellLayer.get());
            // Together with the shift below, a point is moved by minus half the layout, scaled,
            // then moved by half the view. With a layout 1000 wide, a view 500 wide and s.x of
            // 0.5, x = 1000 goes to 500, then 250, then 500, so the layout's edges land on the
            // view's edges.
            AffineT<float> place(s.x, 0.0f, view.x / 2.0f, 0.0f, s.y, view.y / 2.0f);
            place.premultiply(
                AffineT<float>(1.0f, 0.0f, -layout.x / 2.0f, 0.0f, 1.0f, -layout.y / 2.0f));
            shape->setTransform(
                AffineT<double>(place.a, place.b, place.tx, place.c, place.d, place.ty));
            mPolygonShapes.emplace(key, shape);
        } else {
            shape = found->second;
            // The outline is built anew each frame from points that may have moved; without this
            // the new path would be added to the old one.
            shape->clearPath();
        }
        auto path = std::make_shared<PLPath>();
        polygon.getPolygonPathCommands(*path, mRoundCorner);
        shape->addPath(path);
        auto brush = std::make_shared<PLImageFillBrush>(picture);
        brush->edgeMode = kPLImageEdgeNone;

        // Scale is a percentage: 150 gives 1.5.
        const float cellScale = parm.scale / 100.0f;
        // A cell at scale 0 shows nothing; the other cells are still drawn.
        if (cellScale == 0.0f) continue;
        AffineT<float> image;
        // The divisions below need a scale other than zero on both axes; otherwise the image
        // transform keeps its default value.
        if (view.x > 0.0f && s.x != 0.0f && s.y != 0.0f) {
            // The picture's size in layout units, because the shape's own transform multiplies by
            // s again: a picture 1920 wide with s.x of 0.5 counts as 3840 here and comes out as
            // 1920 view pixels before the fit.
            const Vec2T<float> t(static_cast<float>(picture->width) / s.x,
                                 static_cast<float>(picture->height) / s.y);
            const AffineT<float> fit = polygon.getFitTransform(t, mFitType);
            // The translation keeps the picture's centre in place while it is scaled: with t.x of
            // 400 and a scale of 0.5 it is 200 - 100 = 100, so the picture spans 100 to 300, still
            // centred on 200. The offset is added on top and, as the fit follows, is scaled by the
            // fit as well.
            const AffineT<float> about(
                cellScale, 0.0f,
                t.x / 2.0f - cellScale * t.x / 2.0f + static_cast<float>(parm.offsetX), 0.0f,
                cellScale, t.y / 2.0f - cellScale * t.y / 2.0f + static_cast<float>(parm.offsetY));
            // First the scale about the centre and the offset, then the fit.
            image = about;
            image.multiply(fit);
        }
        brush->setTransform(image);
        shape->setBrush(brush);
        shape->setPreparePathInside(true);
        shape->setAllowedBlend(true);
        shape->prepareForTime(time);
        shape->draw();
    }

    // Buffer bindings and blending are state of the whole GL context, so they are reset here to
    // keep them from reaching later draws.
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl->glDisable(GL_BLEND);
    return true;
}

// Passes the request on to the layers whose pictures the cells use, so that their source times are
// collected too. It does not need a prepared frame and leaves the effect's members unchanged.
void SuperGrid::generateSourceTime(const TimeUnit& time,
                                   std::map<std::string, std::vector<double>>& sourceTimes,
                                   std::set<std::string>& visited) {
    RenderLayer* own = RenderLayer::parentLayerOf(*this);
    if (own == nullptr) return;
    // Two clocks are in use: the effect's streams are read in this layer's local time, while the
    // other layers are handed the unconverted parent time.
    const int64_t ms = own->parentTimeToLocalTime(time).millSeconds();
    const std::vector<ParameterDescription>& rows = AllDescriptions();
    int32_t layouts = mLayouts;
    // Layouts is read for the requested time into a local variable, since mLayouts holds the value
    // of the last prepared frame, which may be a different one.
    mParameters.load(0, rows[0], ms, layouts);
    const int cells = std::min(
        SuperGridLayoutManager::shared().numPolygonById(layouts - kFirstLayoutsValue), kCellCount);
    // A set, so that a layer used by several cells is asked once.
    std::set<std::string> ids;
    for (int i = 0; i < cells; ++i) {
        std::string id;
        mParameters.load(cellRow(i, kCellLayer), rows[cellRow(i, kCellLayer)], ms, id);
        if (!id.empty()) ids.insert(id);
    }
    for (const std::string& id : ids) {
        RenderAVLayer* layer = dynamic_cast<RenderAVLayer*>(getLayerFromParam(id, time));
        // The effect's own layer is skipped, so that the request does not go back into the layer
        // that holds the effect. Ids that do not lead to an AV layer fail the cast and are passed
        // over.
        if (layer != nullptr && layer->layerID() != own->layerID())
            layer->generateSourceTime(time, sourceTimes, visited);
    }
}

void SuperGrid::unprepare() {
    // With the model gone, the next prepareForFrame builds it again even if Layouts has not
    // changed.
    mLayoutModel.reset();
    mSliderValues.clear();
    mPolygonParms.clear();
    // Shapes are unprepared before the map lets go of them. The cell layer stays, so shapes
    // created later can attach to it.
    for (auto& entry : mPolygonShapes) entry.second->unprepare();
    mPolygonShapes.clear();
    mPointValues.clear();
    mPictures.clear();
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
