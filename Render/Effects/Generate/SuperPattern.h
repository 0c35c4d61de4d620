// "ZE_Super_Pattern": replaces the layer's picture with a grid of cells, each showing one of ten
// built-in shapes in a flat colour or the picture of a content layer. A per-cell affect (a linear
// wipe across the canvas, or a seeded random choice of cells) scales an offset, a rotation, a
// magnification and a fade of the cell's content, each further reduced per cell by its own
// seeded random share. The grid has column and row counts, spacing, an alternating shift of odd
// rows or columns (wrapping around the canvas), mirroring of odd rows and columns, and a choice
// of which end of each row and column lies on top.
//
// The cells are built on the CPU every frame (two triangles each, canvas pixels with y downward)
// into a vertex buffer the effect keeps. The program is assembled from a fixed base and four
// pieces picked by Content Mode, Content Type, Affect Mode and the clip flag (ProgramKey); the
// effect owns it, rebuilds it only when the key changes, keeps it across unprepare and deletes
// it with itself on the drawing thread.
//
// Every pop-up is read as stored (1-based). A Content Type outside 1..11 or a Content Mode outside
// 1..4 (the stored default 0 among them) names no program: the input passes, with one log line.
// Column and Row Count are each held to kMaxGridCount. A grid whose cells are narrower or lower
// than one pixel has no shape size: the input passes. A content layer that is missing, not an
// audio-visual layer or without a picture leaves the tree's transparent placeholder and a
// picture size of kPlaceholderSide in its place.
//
// Drawing thread only.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Render/Effects/Common/EffectCanvas.h"
#include "Render/Effects/Common/EffectPass.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Math/Vec2i.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/GPU/GLHeaders.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class SuperPattern : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Super_Pattern";
    // Columns and rows of the grid, each: bounds the cell vector and the vertex buffer to
    // kMaxGridCount^2 cells (144 bytes each, 9.4 MB).
    static constexpr int kMaxGridCount = 256;
    // The picture size that stands in when the content layer gives none.
    static constexpr int kPlaceholderSide = 100;
    // Content Type of the content layer's picture; 1..10 are the built-in shapes.
    static constexpr int kContentPicture = 11;
    static constexpr int kContentModes = 4;
    // Content Mode that spreads one picture over the whole canvas.
    static constexpr int kContentCanvas = 4;

    enum Parameter {
        kColumnCount,
        kRowCount,
        kContentType,
        kContentColor,
        kContentLayer,
        kContentMode,
        kClipContent,
        kMirror,
        kAffectMode,
        kAffectAngle,
        kAffectRange,
        kAffectFeather,
        kAffectSeed,
        kOffsetX,
        kOffsetY,
        kOffsetRandom,
        kRandomDirection,
        kOffsetSeed,
        kRotation,
        kRotationRandom,
        kRotationSeed,
        kScale,
        kScaleRandom,
        kScaleSeed,
        kOpacity,
        kOpacityRandom,
        kOpacitySeed,
        kGridOffsetMode,
        kGridOffset,
        kGridXOverlapMod,
        kGridYOverlapMod,
        kGridSpaceX,
        kGridSpaceY,
    };
    static const ParameterTable<SuperPattern>& Parameters();

    // The four choices that pick the program's pieces, as the template stores them.
    struct ProgramKey {
        int contentMode = 0;
        int contentType = 0;
        bool linearAffect = false;
        bool clip = false;
        bool operator==(const ProgramKey& other) const;
        bool operator!=(const ProgramKey& other) const { return !(*this == other); }
    };
    // Which function of the program a piece supplies.
    enum PieceRole { kUVPiece, kContentPiece, kAffectPiece, kColorPiece };
    // One piece: the role, the choice that picks it (Content Mode, Content Type, 1 for the linear
    // and 0 for the random affect, 1 for clipping and 0 for repeating), the piece of
    // SuperPatternProgram.glsl and, for the regular polygons, their start angle, side angle and
    // inradius (0 for the others).
    struct Piece {
        PieceRole role;
        int choice;
        const char* name;
        double turn;
        double sector;
        double radius;
    };
    // Every piece, in role order.
    static const std::vector<Piece>& Pieces();
    static std::string VertexSource();
    // The fragment program of a key; empty when Content Mode or Content Type names no piece.
    static std::string FragmentSource(const ProgramKey& key);

    // One cell's six vertices of {position x, y, column, row, origin x, origin y}: the
    // triangles (x, y) (x, y + h) (x + w, y + h) and (x + w, y + h) (x + w, y) (x, y).
    struct RectData {
        float v[36];
    };
    static constexpr int kVertexFloats = 6;
    // The grid's arrangement, as loaded for the frame (lengths in canvas pixels).
    struct GridValues {
        int columns = 0;
        int rows = 0;
        int offsetMode = 0;
        float offset = 0.0f;
        int xOverlapMod = 0;
        int yOverlapMod = 0;
        float spaceX = 0.0f;
        float spaceY = 0.0f;
        bool operator==(const GridValues& o) const {
            return columns == o.columns && rows == o.rows && offsetMode == o.offsetMode &&
                   offset == o.offset && xOverlapMod == o.xOverlapMod &&
                   yOverlapMod == o.yOverlapMod && spaceX == o.spaceX && spaceY == o.spaceY;
        }
    };
    // Fills cells with the grid of a canvas: rows outer, columns inner, each run backward when
    // its overlap mod is 1; odd rows (offset mode 1) or odd columns shift by the offset, and a
    // cell pushed wholly off the wrap area comes back in from the other side. No GL.
    static void BuildCells(std::vector<RectData>& cells, const GridValues& grid,
                           const Vec2i& canvas);
    // Appends one cell after the alternating shift and the wrap.
    static void CreateRectData(std::vector<RectData>& cells, const Vec2T<float>& position,
                               const Vec2T<float>& shift, const Vec2T<float>& wrap, float width,
                               float height, int column, int row);
    // Fills one cell at origin, without shift or wrap.
    static void InitRectData(RectData& data, const Vec2T<float>& origin, float width, float height,
                             int column, int row);
    // The wipe's start point and the two corners that measure its length, by the quarter of the
    // angle (degrees, taken modulo 360; an angle that is not finite counts as 0) on a canvas.
    static void LineTransitionCorner(float angleDegrees, const Vec2i& canvas, Vec2T<float>& start,
                                     float corner[4]);

    explicit SuperPattern(RenderLayer* layer);
    SuperPattern(const SuperPattern& other);
    ~SuperPattern() override;

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void generateSourceTime(const TimeUnit& time,
                            std::map<std::string, std::vector<double>>& sourceTimes,
                            std::set<std::string>& visited) override;

    const ProgramKey& programKey() const { return mKey; }
    const GridValues& gridValues() const { return mGrid; }
    const std::vector<RectData>& cells() const { return mCells; }
    // The program, built at the first draw; null before and after a change of key.
    GLShader* program() const { return mProgram.get(); }

protected:
    // The fragment program the effect builds for a key: FragmentSource.
    virtual std::string programFragment(const ProgramKey& key) const;

private:
    // Makes the program when there is none and the key names one.
    void buildShader();
    // Fills the cells for the canvas and uploads them, unless the buffer already holds the
    // cells of this grid and canvas; leaves the buffer bound.
    void buildGrid(const Vec2i& canvas);
    // The content picture and its size: the content layer's when there is one, else the
    // placeholder and kPlaceholderSide.
    std::shared_ptr<GLTexture> contentPicture(const std::shared_ptr<GLTexture>& input,
                                              const TimeUnit& time, Vec2T<float>& size) const;
    void setUniforms(GLShader& shader, const Vec2i& canvas, const Vec2T<float>& pictureSize);

    EffectPass mPass;
    std::shared_ptr<GLShader> mProgram;
    ProgramKey mKey;
    std::vector<RectData> mCells;
    GLuint mBuffer = 0;
    // The grid and canvas whose cells the buffer holds (meaningful while mBuffer is not 0).
    GridValues mBuiltGrid;
    Vec2i mBuiltCanvas;
    EffectValueLog mTypeLog;
    EffectValueLog mModeLog;
    EffectValueLog mCountLog;
    EffectValueLog mSizeLog;
    GridValues mGrid;

    // The parameters of the frame, as the template stores them.
    int32_t mColumnCount = 0;
    int32_t mRowCount = 0;
    int32_t mContentType = 0;
    ColorT<float> mContentColor;
    std::string mContentLayer;
    int32_t mContentMode = 0;
    bool mClipContent = false;
    int32_t mMirror = 0;
    int32_t mAffectMode = 0;
    float mAffectAngle = 0.0f;
    float mAffectRange = 0.0f;
    float mAffectFeather = 0.0f;
    int32_t mAffectSeed = 0;
    float mOffsetX = 0.0f;
    float mOffsetY = 0.0f;
    float mOffsetRandom = 0.0f;
    bool mRandomDirection = false;
    int32_t mOffsetSeed = 0;
    float mRotation = 0.0f;
    float mRotationRandom = 0.0f;
    int32_t mRotationSeed = 0;
    float mScale = 0.0f;
    float mScaleRandom = 0.0f;
    int32_t mScaleSeed = 0;
    float mOpacity = 0.0f;
    float mOpacityRandom = 0.0f;
    int32_t mOpacitySeed = 0;
    int32_t mGridOffsetMode = 0;
    float mGridOffset = 0.0f;
    int32_t mGridXOverlapMod = 0;
    int32_t mGridYOverlapMod = 0;
    float mGridSpaceX = 0.0f;
    float mGridSpaceY = 0.0f;
};

}  // namespace Tolvane::Core
