/*
 * Draws a grid of cells, each filled with a shape or another layer's picture, using a program put
 * together from named pieces of shader text. prepareForFrame must run before drawSelf: it loads
 * the parameters, chooses the program key and fills the grid values that the draw relies on.
 * drawSelf then checks the choices, builds the program and the vertex buffer where they are out of
 * date, and draws two triangles per cell. Grid layout lives in the vertices, while offset,
 * rotation, scale, opacity and their random parts are uniforms, so animating those does not
 * rebuild the buffer.
 */
#include "Render/Effects/Generate/SuperPattern.h"

#include <algorithm>
#include <cmath>

#include "Render/Effects/Common/EffectLayerPicture.h"
#include "Render/Effects/Common/EffectLayerSourceTime.h"
#include "Render/Effects/Common/EffectShaderText.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Generate_SuperPatternProgram_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<SuperPattern> SuperPatternHelper(SuperPattern::kMatchName);

// Attribute locations of the cell vertices: position, column and row, cell origin.
constexpr int kPositionLocation = 0;
constexpr int kGridLocation = 1;
constexpr int kOriginLocation = 2;
constexpr GLsizei kVertexStride = SuperPattern::kVertexFloats * sizeof(float);
// Degrees to radians in single precision, as the program's angles take them.
constexpr float kRadiansPerDegree = 0.017453292f;

std::string piece(const char* name) {
    return EffectGlslPiece(Render_Effects_Generate_SuperPatternProgram_glsl, name);
}

// The pointer leads into the static table of Pieces and stays valid. Null means that no row has
// this role and choice, which drawSelf uses to test parameter values.
const SuperPattern::Piece* findPiece(SuperPattern::PieceRole role, int choice) {
    for (const SuperPattern::Piece& p : SuperPattern::Pieces()) {
        if (p.role == role && p.choice == choice) return &p;
    }
    return nullptr;
}

// A nonzero sector marks a text with number placeholders. They are filled in as literals, so one
// polygon text serves several content types.
std::string pieceText(const SuperPattern::Piece& p) {
    std::string text = piece(p.name);
    if (p.sector != 0.0) {
        EffectReplaceToken(text, "TURN", EffectGlslFloat(p.turn));
        EffectReplaceToken(text, "SECTOR", EffectGlslFloat(p.sector));
        EffectReplaceToken(text, "RADIUS", EffectGlslFloat(p.radius));
    }
    return text;
}

}  // namespace

// Two keys are equal when they select the same program text. A new choice that changes the text
// must be compared here, or prepareForFrame would keep the old program.
bool SuperPattern::ProgramKey::operator==(const ProgramKey& other) const {
    return contentMode == other.contentMode && contentType == other.contentType &&
           linearAffect == other.linearAffect && clip == other.clip;
}

// The choice numbers are the values of the Content Mode and Content Type parameters, or 0 and 1
// for the two switches. In the polygon rows turn is half of sector, as in 0.3927 and 0.7854.
const std::vector<SuperPattern::Piece>& SuperPattern::Pieces() {
    static const std::vector<Piece> pieces = {
        {kUVPiece, 1, "uvFit", 0, 0, 0},
        {kUVPiece, 2, "uvFill", 0, 0, 0},
        {kUVPiece, 3, "uvStretch", 0, 0, 0},
        {kUVPiece, 4, "uvCanvas", 0, 0, 0},
        {kContentPiece, 1, "circle", 0, 0, 0},
        {kContentPiece, 2, "ring", 0, 0, 0},
        {kContentPiece, 3, "heart", 0, 0, 0},
        {kContentPiece, 4, "cross", 0, 0, 0},
        {kContentPiece, 5, "polygon", 1.0471975511965976, 2.0943951023931953, 0.25},
        {kContentPiece, 6, "square", 0, 0, 0},
        {kContentPiece, 7, "polygon", 0.5235987755982988, 1.0471975511965976, 0.4},
        {kContentPiece, 8, "polygon", 0.39269908169872414, 0.7853981633974483, 0.4},
        {kContentPiece, 9, "bar", 0, 0, 0},
        {kContentPiece, 10, "chevron", 0, 0, 0},
        {kContentPiece, kContentPicture, "picture", 0, 0, 0},
        {kAffectPiece, 0, "affectRandom", 0, 0, 0},
        {kAffectPiece, 1, "affectLinear", 0, 0, 0},
        {kColorPiece, 0, "colorRepeat", 0, 0, 0},
        {kColorPiece, 1, "colorClip", 0, 0, 0},
    };
    return pieces;
}

std::string SuperPattern::VertexSource() { return piece("vertex"); }

// Answers an empty text when the mode or the type has no row, which buildShader takes as nothing
// to build. The last two lookups are used without a check because a switch gives only 0 or 1, and
// both have rows.
std::string SuperPattern::FragmentSource(const ProgramKey& key) {
    const Piece* uv = findPiece(kUVPiece, key.contentMode);
    const Piece* content = findPiece(kContentPiece, key.contentType);
    if (uv == nullptr || content == nullptr) return {};
    return piece("base") + pieceText(*uv) + pieceText(*content) +
           pieceText(*findPiece(kAffectPiece, key.linearAffect ? 1 : 0)) +
           pieceText(*findPiece(kColorPiece, key.clip ? 1 : 0));
}

// The numbers have gaps (8 is followed by 10), so a row's number is not its position in the table.
// Four rows share the name Random Seed and are told apart by number alone. The default counts are
// 0, so an effect with untouched parameters has no cells.
const ParameterTable<SuperPattern>& SuperPattern::Parameters() {
    using Row = ParameterTable<SuperPattern>::Row;
    using P = SuperPattern;
    static const ParameterTable<SuperPattern> table({
        Row::Integer(1, "Column Count", &P::mColumnCount, 0),
        Row::Integer(2, "Row Count", &P::mRowCount, 0),
        Row::Integer(3, "Content Type", &P::mContentType, 0),
        Row::Color(4, "Content Color", &P::mContentColor, ColorT<float>(0.0f, 0.0f, 0.0f, 0.0f)),
        Row::Layer(5, "Content Layer", &P::mContentLayer),
        Row::Integer(6, "Content Mode", &P::mContentMode, 0),
        Row::Checkbox(7, "Clip Content", &P::mClipContent, false),
        Row::Integer(8, "Mirror", &P::mMirror, 0),
        Row::Integer(10, "Affect Mode", &P::mAffectMode, 0),
        Row::Number(11, "Affect Angle", &P::mAffectAngle, 0.0),
        Row::Number(12, "Affect Range", &P::mAffectRange, 0.0),
        Row::Number(13, "Affect Feather", &P::mAffectFeather, 0.0),
        Row::Integer(14, "Affect Random Seed", &P::mAffectSeed, 0),
        Row::Number(16, "Offset X", &P::mOffsetX, 0.0),
        Row::Number(17, "Offset Y", &P::mOffsetY, 0.0),
        Row::Number(18, "Offset Random", &P::mOffsetRandom, 0.0),
        Row::Checkbox(19, "Random Direction", &P::mRandomDirection, false),
        Row::Integer(20, "Random Seed", &P::mOffsetSeed, 0),
        Row::Number(23, "Rotation", &P::mRotation, 0.0),
        Row::Number(24, "Rotation Random", &P::mRotationRandom, 0.0),
        Row::Integer(25, "Random Seed", &P::mRotationSeed, 0),
        Row::Number(28, "Scale", &P::mScale, 0.0),
        Row::Number(29, "Scale Random", &P::mScaleRandom, 0.0),
        Row::Integer(30, "Random Seed", &P::mScaleSeed, 0),
        Row::Number(33, "Opacity", &P::mOpacity, 0.0),
        Row::Number(34, "Opacity Random", &P::mOpacityRandom, 0.0),
        Row::Integer(35, "Random Seed", &P::mOpacitySeed, 0),
        Row::Integer(39, "Grid Offset Mode", &P::mGridOffsetMode, 0),
        Row::Number(40, "Grid Offset", &P::mGridOffset, 0.0),
        Row::Integer(43, "Grid X Overlap Mod", &P::mGridXOverlapMod, 0),
        Row::Integer(44, "Grid Y Overlap Mod", &P::mGridYOverlapMod, 0),
        Row::Number(45, "Grid Space X", &P::mGridSpaceX, 0.0),
        Row::Number(46, "Grid Space Y", &P::mGridSpaceY, 0.0),
    });
    return table;
}

SuperPattern::SuperPattern(RenderLayer* layer) : RenderEffect(layer, kMatchName) {
    Parameters().create(*mStreamGroup, mParameters);
    // Most of these are choices, for which a value in between makes no sense: halfway between
    // content types 1 and 3 lies 2, another shape. The streams must exist first, so this follows
    // create.
    for (Parameter hold : {kContentType, kContentLayer, kContentMode, kMirror, kAffectMode,
                           kRandomDirection, kGridOffsetMode, kGridXOverlapMod, kGridYOverlapMod}) {
        if (const auto& stream = mParameters.stream(hold)) stream->setHoldOnly(true);
    }
}

// Only the streams come over; the program and the vertex buffer are made afresh by the clone.
SuperPattern::SuperPattern(const SuperPattern& other) : RenderEffect(other) {}

SuperPattern::~SuperPattern() {
    // The buffer is made by the first draw that has cells, so 0 means there is nothing to delete.
    // Deleting a real one needs a current GL context.
    if (mBuffer != 0) Driver::GL()->glDeleteBuffers(1, &mBuffer);
}

// Turns the parameters at this time into the program key and the grid values. It makes no GL
// object itself; the program and the buffer are renewed by the next drawSelf.
void SuperPattern::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    ProgramKey key;
    key.contentMode = mContentMode;
    key.contentType = mContentType;
    key.linearAffect = mAffectMode == 1;
    // Modes 1 to 3 always cut the content at its cell.
    key.clip = mClipContent || mContentMode != kContentCanvas;
    // The pass holds the program as well, so it is cleared there too; otherwise it could go on
    // drawing with the old text. buildShader makes the new one when mProgram is empty.
    if (key != mKey) {
        mKey = key;
        mProgram.reset();
        mPass.setOwnedProgram(nullptr, kMatchName);
    }
    // A negative count is treated as 0, which means no cells.
    const int columns = std::max(mColumnCount, 0);
    const int rows = std::max(mRowCount, 0);
    if (columns > kMaxGridCount || rows > kMaxGridCount) {
        mCountLog.once(*this, std::max(columns, rows),
                       "a grid of %d cells a side asked for; columns and rows are held to 256");
    } else {
        mCountLog.clear();
    }
    // The grid offset and the spaces are lengths and take the ratio; the counts and modes do not.
    // A changed ratio therefore changes mGrid, and buildGrid uploads the cells again.
    const float ratio = EffectRatio(*this);
    mGrid.columns = std::min(columns, kMaxGridCount);
    mGrid.rows = std::min(rows, kMaxGridCount);
    mGrid.offsetMode = mGridOffsetMode;
    mGrid.offset = mGridOffset * ratio;
    mGrid.xOverlapMod = mGridXOverlapMod;
    mGrid.yOverlapMod = mGridYOverlapMod;
    mGrid.spaceX = mGridSpaceX * ratio;
    mGrid.spaceY = mGridSpaceY * ratio;
    RenderPass::prepareForFrame(time);
}

// Writes the cell as two triangles that share the diagonal from top left to bottom right. Column,
// row and origin are the same in all six vertices, so interpolation leaves them constant over the
// cell.
void SuperPattern::InitRectData(RectData& data, const Vec2T<float>& origin, float width,
                                float height, int column, int row) {
    const float x = origin.x;
    const float y = origin.y;
    const float corners[6][2] = {
        {x, y},         {x, y + height}, {x + width, y + height}, {x + width, y + height},
        {x + width, y}, {x, y}};
    for (int i = 0; i < 6; ++i) {
        float* v = &data.v[i * kVertexFloats];
        v[0] = corners[i][0];
        v[1] = corners[i][1];
        v[2] = static_cast<float>(column);
        v[3] = static_cast<float>(row);
        v[4] = x;
        v[5] = y;
    }
}

void SuperPattern::CreateRectData(std::vector<RectData>& cells, const Vec2T<float>& position,
                                  const Vec2T<float>& shift, const Vec2T<float>& wrap, float width,
                                  float height, int column, int row) {
    // The remainder by 2 is 0 or 1, so the shift moves odd rows sideways and odd columns downward.
    // BuildCells sets one of the two shifts to 0.
    float x = position.x + std::fmod(static_cast<float>(row), 2.0f) * shift.x;
    float y = position.y + std::fmod(static_cast<float>(column), 2.0f) * shift.y;
    // A cell shifted wholly outside comes back in on the other side, while one still partly inside
    // stays. With a wrap width of 400 and cells of 100, an offset of 150 moves x = 300 to 450 and
    // then to 50.
    if (x >= wrap.x || y >= wrap.y || x + width <= 0.0f || y + height <= 0.0f) {
        x = std::fmod(x, wrap.x);
        y = std::fmod(y, wrap.y);
        // fmod keeps the sign of its first argument, so a negative remainder is lifted by one
        // period: -150 with a wrap width of 400 becomes 250.
        if (x < 0.0f) x += wrap.x;
        if (y < 0.0f) y += wrap.y;
    }
    RectData data;
    InitRectData(data, Vec2T<float>(x, y), width, height, column, row);
    cells.push_back(data);
}

// Lists the cells in drawing order. The cell size is the canvas divided by the counts, and the
// spaces are added on top: 4 columns on 400 pixels with a space of 10 are 100 wide, the last
// starts at 330 and the wrap width is 440.
void SuperPattern::BuildCells(std::vector<RectData>& cells, const GridValues& grid,
                              const Vec2i& canvas) {
    cells.clear();
    // No cells is a valid grid, and leaving here keeps the divisions below away from zero.
    if (grid.columns < 1 || grid.rows < 1) return;
    // Offset mode 1 moves odd rows sideways; any other value moves odd columns downward.
    const Vec2T<float> shift =
        grid.offsetMode == 1 ? Vec2T<float>(grid.offset, 0.0f) : Vec2T<float>(0.0f, grid.offset);
    cells.reserve(static_cast<size_t>(grid.columns) * static_cast<size_t>(grid.rows));
    const float w = static_cast<float>(canvas.x) / static_cast<float>(grid.columns);
    const float h = static_cast<float>(canvas.y) / static_cast<float>(grid.rows);
    const Vec2T<float> wrap(grid.spaceX * static_cast<float>(grid.columns) + canvas.x,
                            grid.spaceY * static_cast<float>(grid.rows) + canvas.y);
    for (int i = 0; i < grid.rows; ++i) {
        // A later cell is drawn over an earlier one, so walking backwards puts the first row on
        // top where cells overlap. Only the order changes: each cell keeps its own row number, and
        // with it its place and its shift.
        const int r = grid.yOverlapMod == 1 ? grid.rows - 1 - i : i;
        for (int j = 0; j < grid.columns; ++j) {
            const int c = grid.xOverlapMod == 1 ? grid.columns - 1 - j : j;
            const Vec2T<float> position(w * c + grid.spaceX * c, h * r + grid.spaceY * r);
            CreateRectData(cells, position, shift, wrap, w, h, c, r);
        }
    }
}

// Leaves the vertex buffer bound in every case, since the attribute setup in drawSelf needs it,
// and uploads only after a change of grid or canvas. mCells is kept because its size gives the
// vertex count of the draw.
void SuperPattern::buildGrid(const Vec2i& canvas) {
    OpenGLSuite* gl = Driver::GL();
    // Worked out before the buffer is made, so that a new buffer counts as not built even when the
    // grid values match.
    const bool built = mBuffer != 0 && mBuiltGrid == mGrid && mBuiltCanvas == canvas;
    if (mBuffer == 0) gl->glGenBuffers(1, &mBuffer);
    gl->glBindBuffer(GL_ARRAY_BUFFER, mBuffer);
    if (built) return;
    BuildCells(mCells, mGrid, canvas);
    mBuiltGrid = mGrid;
    mBuiltCanvas = canvas;
    gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mCells.size() * sizeof(RectData)),
                     mCells.empty() ? nullptr : mCells.data(), GL_DYNAMIC_DRAW);
}

// Picks the canvas corner where the linear transition starts, one per quarter turn, and the
// diagonal through that corner as two points in corner. An angle of 450 becomes 90, which is
// quarter 1: start is (w, 0) and corner is (w, 0, 0, h).
void SuperPattern::LineTransitionCorner(float angleDegrees, const Vec2i& canvas,
                                        Vec2T<float>& start, float corner[4]) {
    // An angle that is not finite has no quarter: it starts at the first corner.
    float angle = std::isfinite(angleDegrees) ? std::fmod(angleDegrees, 360.0f) : 0.0f;
    if (angle < 0.0f) angle += 360.0f;
    const float w = static_cast<float>(canvas.x);
    const float h = static_cast<float>(canvas.y);
    // The clamp is needed at the upper end: a tiny negative angle plus 360 rounds to 360 itself,
    // which would give quarter 4 and read past kStarts.
    const int quarter = std::clamp(static_cast<int>(angle / 90.0f), 0, 3);
    static const float kStarts[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    start = Vec2T<float>(kStarts[quarter][0] * w, kStarts[quarter][1] * h);
    const bool even = quarter % 2 == 0;
    corner[0] = even ? 0.0f : w;
    corner[1] = 0.0f;
    corner[2] = even ? w : 0.0f;
    corner[3] = h;
}

// Fetches the picture of the content layer and the size the program should take for it. size is
// set on every path, so the caller may pass it on even when the answer is null; drawSelf then
// binds the transparent texture.
std::shared_ptr<GLTexture> SuperPattern::contentPicture(const std::shared_ptr<GLTexture>& input,
                                                        const TimeUnit& time,
                                                        Vec2T<float>& size) const {
    size = Vec2T<float>(kPlaceholderSide, kPlaceholderSide);
    if (mContentLayer.empty() || mContentType != kContentPicture) return nullptr;
    std::shared_ptr<GLTexture> picture = EffectLayerPicture(*this, mContentLayer, time, input);
    if (!picture || picture->id == 0) return nullptr;
    RenderLayer* own = RenderLayer::parentLayerOf(*this);
    RenderLayer* found = own != nullptr
                             ? getLayerFromParam(mContentLayer, own->localTimeToParentTime(time))
                             : nullptr;
    auto* av = dynamic_cast<RenderAVLayer*>(found);
    AVSource* source = av != nullptr ? av->layerSource() : nullptr;
    // The source's own size goes before the texture's, which may differ from it. If neither is
    // positive, the placeholder size stays.
    if (source != nullptr && source->width(true) > 0 && source->height(true) > 0) {
        size = Vec2T<float>(static_cast<float>(source->width(true)),
                            static_cast<float>(source->height(true)));
    } else if (picture->width > 0 && picture->height > 0) {
        size =
            Vec2T<float>(static_cast<float>(picture->width), static_cast<float>(picture->height));
    }
    return picture;
}

// Needs at least one column and one row and cells of a pixel or more, since it divides by all of
// them. drawSelf makes sure of this before the call.
void SuperPattern::setUniforms(GLShader& shader, const Vec2i& canvas,
                               const Vec2T<float>& pictureSize) {
    // An integer division: 1000 pixels in 3 columns give 333, whereas the vertices use the exact
    // 333.33.
    const Vec2T<float> shapeSize(static_cast<float>(canvas.x / mGrid.columns),
                                 static_cast<float>(canvas.y / mGrid.rows));
    // One pixel as a share of the shorter side that the content is fitted to. On a canvas of 1000
    // x 500 with 10 x 10 cells this is 1 / 50, or 1 / 500 in canvas mode.
    const float edge = mContentMode == kContentCanvas
                           ? 1.0f / static_cast<float>(std::min(canvas.x, canvas.y))
                           : 1.0f / std::min(shapeSize.x, shapeSize.y);
    shader.setUniform2f("viewPort", static_cast<float>(canvas.x), static_cast<float>(canvas.y));
    shader.setUniform4f("contentColor", mContentColor);
    shader.setUniform2f("textureSize", pictureSize);
    shader.setUniform1f("edgeSize", edge);
    shader.setUniform2f("shapeSize", shapeSize);
    shader.setUniform2f("gridSpace", mGrid.spaceX, mGrid.spaceY);
    // Mirror 2 and 4 turn odd columns, 3 and 4 odd rows; other values mirror nothing.
    const bool known = mMirror >= 1 && mMirror <= 4;
    // Mirror 2 gives (1, 0), 3 gives (0, 1) and 4 gives (1, 1).
    shader.setUniform2f("mirror", known ? static_cast<float>((mMirror - 1) % 2) : 0.0f,
                        known && mMirror >= 3 ? 1.0f : 0.0f);
    shader.setUniform1f("dissolveTransitionPercent", mAffectRange / 100.0f);
    shader.setUniform1f("dissolveFeather", mAffectFeather);
    shader.setUniform1f("linearTransitionAngle", mAffectAngle * kRadiansPerDegree);
    Vec2T<float> start;
    float corner[4];
    // Takes the angle in degrees, while the uniform above gets it in radians. Both must come from
    // the same parameter so that the start corner suits the direction.
    LineTransitionCorner(mAffectAngle, canvas, start, corner);
    shader.setUniform2f("linearTransitionStartPoint", start);
    shader.setUniform4f("linearTransitionCorner", corner[0], corner[1], corner[2], corner[3]);
    shader.setUniform1f("affectRandomSeed", static_cast<float>(mAffectSeed));
    const float ratio = EffectRatio(*this);
    // This offset moves the content through a uniform; the grid offset is already part of the
    // vertex positions.
    shader.setUniform2f("offsetTrans", mOffsetX * ratio, mOffsetY * ratio);
    shader.setUniform1f("offsetRandom", mOffsetRandom / 100.0f);
    shader.setUniform1f("offsetDirection", mRandomDirection ? -1.0f : 1.0f);
    shader.setUniform1f("offsetRandomSeed", static_cast<float>(mOffsetSeed));
    shader.setUniform1f("opacity", mOpacity / 100.0f);
    shader.setUniform1f("opacityRandom", mOpacityRandom / 100.0f);
    shader.setUniform1f("opacityRandomSeed", static_cast<float>(mOpacitySeed));
    shader.setUniform1f("scale", mScale / 100.0f);
    shader.setUniform1f("scaleRandom", mScaleRandom / 100.0f);
    shader.setUniform1f("scaleRandomSeed", static_cast<float>(mScaleSeed));
    shader.setUniform1f("rotation", mRotation * kRadiansPerDegree);
    shader.setUniform1f("rotationRandom", mRotationRandom / 100.0f);
    shader.setUniform1f("rotationRandomSeed", static_cast<float>(mRotationSeed));
}

std::string SuperPattern::programFragment(const ProgramKey& key) const {
    return FragmentSource(key);
}

// Does nothing while a program for the current key exists. An empty fragment text leaves mProgram
// null.
void SuperPattern::buildShader() {
    if (mProgram) return;
    const std::string fragment = programFragment(mKey);
    if (fragment.empty()) return;
    mProgram = std::make_shared<GLShader>(VertexSource(), fragment, false);
    // A bound location takes effect when a program is linked, so the names are tied to their
    // locations before the pass receives the program. They must match the locations used in
    // drawSelf.
    mProgram->addAttributeBinding("position", kPositionLocation);
    mProgram->addAttributeBinding("input_grid", kGridLocation);
    mProgram->addAttributeBinding("input_origin", kOriginLocation);
    mPass.setOwnedProgram(mProgram, kMatchName);
}

// Answers false, with the layer kept, when a choice has no shader piece or the cells are too
// small. These checks come before any GL work, so an early return leaves no state to undo.
bool SuperPattern::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) {
    if (!input || mParent == nullptr) return false;
    if (!findPiece(kContentPiece, mContentType)) {
        mTypeLog.once(*this, mContentType, "Content Type %d names no content; the layer is kept");
        return false;
    }
    if (!findPiece(kUVPiece, mContentMode)) {
        mModeLog.once(*this, mContentMode, "Content Mode %d names no mode; the layer is kept");
        return false;
    }
    // Clearing the logs lets the same wrong value be reported again if it returns after a good
    // one.
    mTypeLog.clear();
    mModeLog.clear();
    const Vec2i canvas = EffectCanvasSize(*this);
    // A grid without cells is not an error: the pass is still begun and the answer is true, but
    // nothing is drawn into it.
    const bool cells = mGrid.columns > 0 && mGrid.rows > 0;
    // A cell narrower or lower than one pixel leaves the shape no size to divide by.
    if (cells && (canvas.x / mGrid.columns < 1 || canvas.y / mGrid.rows < 1)) {
        mSizeLog.once(*this, std::max(mGrid.columns, mGrid.rows),
                      "a grid of %d cells a side leaves cells under one pixel; the layer is kept");
        return false;
    }
    mSizeLog.clear();
    std::shared_ptr<GLGlobalSettings> settings = mParent->glGlobalSettings();
    if (!settings) return false;
    Vec2T<float> pictureSize;
    std::shared_ptr<GLTexture> picture = contentPicture(input, time, pictureSize);
    // The sampler gets a texture even for plain shapes or a layer without a picture.
    const GLTexture& content = picture ? *picture : settings->mTransparentTexture;
    buildShader();
    GLShader* shader = mPass.begin(mParent, content, true, false, "videoTexture");
    if (shader == nullptr) return false;
    OpenGLSuite* gl = Driver::GL();
    if (cells) {
        // Must come before the attribute calls, because GL ties each attribute to the buffer bound
        // at that moment.
        buildGrid(canvas);
        setUniforms(*shader, canvas, pictureSize);
        // With a buffer bound, the pointer is a byte offset. Position starts at 0, column and row
        // at 8 and the origin at 16, in the order InitRectData writes them.
        const char* base = nullptr;
        shader->setAttribute2fv(kPositionLocation, base, kVertexStride);
        shader->setAttribute2fv(kGridLocation, base + 8, kVertexStride);
        shader->setAttribute2fv(kOriginLocation, base + 16, kVertexStride);
        // Six vertices per cell, so a grid of 20 by 10 draws 1200.
        gl->glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(6 * mCells.size()));
    }
    // Releases the program, the three attribute arrays and the buffer binding, so that later
    // drawing does not read this effect's vertices by accident.
    shader->unuseProgram();
    shader->disableVertexAttributeArray(kPositionLocation);
    shader->disableVertexAttributeArray(kGridLocation);
    shader->disableVertexAttributeArray(kOriginLocation);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

// Reads the layer id from the stream at the asked time. The member mContentLayer holds the value
// of the last prepared frame, which may be another time. An empty id adds no source times.
void SuperPattern::generateSourceTime(const TimeUnit& time,
                                      std::map<std::string, std::vector<double>>& sourceTimes,
                                      std::set<std::string>& visited) {
    std::string id;
    KeyframeStream::LoadValueForTime(mParameters.stream(kContentLayer),
                                     ZeSeconds2Milli(time.seconds()), id);
    if (id.empty()) return;
    EffectLayerSourceTime(*this, getLayerFromParam(id, time), time, sourceTimes, visited);
}

}  // namespace Tolvane::Core
