/*
 * Builds the triangle strips for a nine-slice frame and for the content fitted inside it, as plain
 * arithmetic with no drawing calls. FrameRect gives the rectangle that FrameVertices then slices
 * at the margins, with TileLines placing the cuts of a repeated middle along each axis.
 * ContentVertices repeats FrameRect's contain arithmetic so that the hugging frame and its content
 * meet; a change to one must be made in the other. Both strips are assembled by pushPiece, and the
 * functions keep no state between calls.
 */
#include "Render/Effects/Generate/SuperFrameGeometry.h"

#include <algorithm>
#include <cmath>

namespace Tolvane::Core {

namespace {

// A repeat count whose fractional part is below this draws no sliver of a tile.
constexpr double kSliverShare = 0.001;

// Two opposite corners of a piece and their texture coordinates. y grows downward and v upward, so
// vTop is normally the larger of the two v values.
struct Piece {
    float x0, y0, x1, y1;
    float u0, vTop, u1, vBottom;
};

void pushVertex(std::vector<float>& out, float x, float y, float u, float v) {
    out.insert(out.end(), {x, y, 1.0f, u, v, 1.0f});
}

// Appends the piece to the strip, joined to the piece before by two repeated vertices.
void pushPiece(std::vector<float>& out, const Piece& p) {
    // The joint adds two vertices, so a piece after the first costs six and starts at an even
    // index, which keeps the winding of its triangles the same. Nine pieces make 4 + 8 * 6 = 52
    // vertices.
    if (!out.empty()) {
        // Taken before the vector grows, so the index keeps pointing at the old last vertex while
        // its copy is appended.
        const size_t last = out.size() - SuperFrameGeometry::kFloatsPerVertex;
        for (int i = 0; i < SuperFrameGeometry::kFloatsPerVertex; ++i) out.push_back(out[last + i]);
        pushVertex(out, p.x0, p.y0, p.u0, p.vTop);
    }
    pushVertex(out, p.x0, p.y0, p.u0, p.vTop);
    pushVertex(out, p.x0, p.y1, p.u0, p.vBottom);
    pushVertex(out, p.x1, p.y0, p.u1, p.vTop);
    pushVertex(out, p.x1, p.y1, p.u1, p.vBottom);
}

}  // namespace

// Counts lines rather than tiles, hence the 1 added to the quotient. From 0 to 250 with pitch 100
// the count is 3.5: the lines are 0, 100, 200 and 250, and lastShare is 0.5 because the third tile
// shows half of itself.
bool SuperFrameGeometry::TileLines(float start, float end, float pitch, std::vector<float>& lines,
                                   float& lastShare) {
    lines.clear();
    lastShare = 1.0f;
    double count = pitch > 0.0f ? (static_cast<double>(end) - start) / pitch + 1.0 : 2.0;
    // Tested on the double before the conversion to int, which a huge count would overflow.
    // Written negated so that a count that is not a number is refused too.
    if (!(count < static_cast<double>(kMaxRepeatTiles) + 2.0)) return false;
    const double whole = std::floor(count);
    // Rounding noise would otherwise add a nearly empty tile. A count of 3.0005 becomes 3, and the
    // second tile is stretched by the remainder because the last line is always end itself.
    if (count - whole < kSliverShare) {
        count = whole;
    } else {
        lastShare = static_cast<float>(count - whole);
    }
    const int n = static_cast<int>(std::ceil(count));
    // A span of no length gives one line, which bounds no tile. That is a valid empty result, not
    // a refusal.
    if (n < 2) return true;
    if (n - 1 > kMaxRepeatTiles) return false;
    for (int i = 0; i < n - 1; ++i) lines.push_back(start + pitch * static_cast<float>(i));
    lines.push_back(end);
    return true;
}

SuperFrameGeometry::Rect SuperFrameGeometry::FrameRect(int contentScale, const Vec2i& layer,
                                                       const Insets& margins, const Insets& insets,
                                                       const Vec2i& content) {
    Rect rect{0.0f, 0.0f, static_cast<float>(layer.x), static_cast<float>(layer.y)};
    if (contentScale != kContain) return rect;
    const float across =
        static_cast<float>(margins.left + insets.left + margins.right + insets.right);
    const float down =
        static_cast<float>(margins.top + insets.top + margins.bottom + insets.bottom);
    const float availW = static_cast<float>(layer.x) - across;
    const float availH = static_cast<float>(layer.y) - down;
    const float cw = static_cast<float>(content.x);
    const float ch = static_cast<float>(content.y);
    // The smaller ratio fits both sides. A 1000 x 500 layer with 50 on each side leaves 900 x 400;
    // content of 400 x 400 gets k = 1, so the frame is 500 x 500 at x = 250, y = 0. Content
    // without a size takes k = 1 to avoid dividing by zero.
    const float k = content.x < 1 || content.y < 1 ? 1.0f : std::min(availW / cw, availH / ch);
    rect.x = (availW - k * cw) / 2.0f;
    rect.y = (availH - k * ch) / 2.0f;
    rect.w = k * cw + across;
    rect.h = k * ch + down;
    return rect;
}

bool SuperFrameGeometry::FrameVertices(const Rect& rect, const Vec2i& frameSize,
                                       const Insets& margins, bool repeat,
                                       std::vector<float>& out) {
    out.clear();
    const float wf = static_cast<float>(std::max(frameSize.x, 1));
    const float hf = static_cast<float>(std::max(frameSize.y, 1));
    const float x0 = rect.x;
    const float y0 = rect.y;
    const float x1 = rect.x + rect.w;
    const float y1 = rect.y + rect.h;
    const float xL = x0 + static_cast<float>(margins.left);
    const float xR = x1 - static_cast<float>(margins.right);
    const float yT = y0 + static_cast<float>(margins.top);
    const float yB = y1 - static_cast<float>(margins.bottom);
    const float uL = static_cast<float>(margins.left) / wf;
    const float uR = 1.0f - static_cast<float>(margins.right) / wf;
    const float vT = 1.0f - static_cast<float>(margins.top) / hf;
    const float vB = static_cast<float>(margins.bottom) / hf;
    // What the margins leave of the frame picture, in its own pixels; this is the pitch of a
    // repeat. Zero or less on one axis makes TileLines answer a single stretched tile there.
    const int mw = frameSize.x - margins.left - margins.right;
    const int mh = frameSize.y - margins.top - margins.bottom;

    std::vector<float> columns;
    std::vector<float> rows;
    float columnShare = 1.0f;
    float rowShare = 1.0f;
    bool fits = true;
    if (repeat && (mw != 0 || mh != 0)) {
        // The limit holds for each axis and for the product of both, since 100 by 100 tiles pass
        // singly but make 10000 pieces. The size checks come first because size() - 1 would wrap
        // round on an empty list.
        fits = TileLines(xL, xR, static_cast<float>(mw), columns, columnShare) &&
               TileLines(yT, yB, static_cast<float>(mh), rows, rowShare) &&
               (columns.size() < 2 || rows.size() < 2 ||
                static_cast<double>(columns.size() - 1) * static_cast<double>(rows.size() - 1) <=
                    kMaxRepeatTiles);
    }
    // Both axes are reset together: columns may already hold tiles when the rows or the product
    // are refused.
    if (!repeat || (mw == 0 && mh == 0) || !fits) {
        columns = {xL, xR};
        rows = {yT, yB};
        columnShare = 1.0f;
        rowShare = 1.0f;
    }
    const size_t tilesAcross = columns.size() < 2 ? 0 : columns.size() - 1;
    const size_t tilesDown = rows.size() < 2 ? 0 : rows.size() - 1;
    // The right end of a column's share of the middle, and the bottom of a row's.
    auto uEnd = [&](size_t i) { return i + 1 == tilesAcross ? uL + (uR - uL) * columnShare : uR; };
    // v falls from vT towards vB, so a partial last row keeps the upper part of the middle. With
    // vT 0.8, vB 0.2 and a share of 0.5 it ends at 0.5.
    auto vEnd = [&](size_t j) { return j + 1 == tilesDown ? vT - (vT - vB) * rowShare : vB; };

    // The edges below use the same columns and rows as the middle, so their tiles line up with it.
    for (size_t j = 0; j < tilesDown; ++j) {
        for (size_t i = 0; i < tilesAcross; ++i) {
            pushPiece(out,
                      {columns[i], rows[j], columns[i + 1], rows[j + 1], uL, vT, uEnd(i), vEnd(j)});
        }
    }
    for (size_t i = 0; i < tilesAcross; ++i) {
        pushPiece(out, {columns[i], yB, columns[i + 1], y1, uL, vB, uEnd(i), 0.0f});
    }
    for (size_t i = 0; i < tilesAcross; ++i) {
        pushPiece(out, {columns[i], y0, columns[i + 1], yT, uL, 1.0f, uEnd(i), vT});
    }
    pushPiece(out, {xR, y0, x1, yT, uR, 1.0f, 1.0f, vT});
    for (size_t j = 0; j < tilesDown; ++j) {
        pushPiece(out, {xR, rows[j], x1, rows[j + 1], uR, vT, 1.0f, vEnd(j)});
    }
    pushPiece(out, {xR, yB, x1, y1, uR, vB, 1.0f, 0.0f});
    pushPiece(out, {x0, y0, xL, yT, 0.0f, 1.0f, uL, vT});
    for (size_t j = 0; j < tilesDown; ++j) {
        pushPiece(out, {x0, rows[j], xL, rows[j + 1], 0.0f, vT, uL, vEnd(j)});
    }
    pushPiece(out, {x0, yB, xL, y1, 0.0f, vB, uL, 0.0f});
    return fits;
}

void SuperFrameGeometry::ContentVertices(int contentScale, const Vec2i& layer,
                                         const Insets& margins, const Insets& insets,
                                         const Vec2i& content, std::vector<float>& out) {
    out.clear();
    const float ax = static_cast<float>(margins.left + insets.left);
    const float ay = static_cast<float>(margins.top + insets.top);
    const float aw =
        static_cast<float>(layer.x) - ax - static_cast<float>(margins.right + insets.right);
    const float ah =
        static_cast<float>(layer.y) - ay - static_cast<float>(margins.bottom + insets.bottom);
    // Keeps the divisions below away from zero; out stays empty.
    if (content.x < 1 || content.y < 1 || !(aw > 0.0f) || !(ah > 0.0f)) return;
    const float cw = static_cast<float>(content.x);
    const float ch = static_cast<float>(content.y);
    switch (contentScale) {
        case kCover: {
            // The larger ratio fills both sides and the excess is cut equally from both ends of
            // the picture. A 400 x 400 content in a 400 x 200 area has k = 1, du = 0 and dv =
            // 0.25, so v runs from 0.75 to 0.25.
            const float k = std::max(aw / cw, ah / ch);
            const float du = (1.0f - aw / (k * cw)) / 2.0f;
            const float dv = (1.0f - ah / (k * ch)) / 2.0f;
            pushPiece(out, {ax, ay, ax + aw, ay + ah, du, 1.0f - dv, 1.0f - du, dv});
            break;
        }
        case kContain: {
            const float k = std::min(aw / cw, ah / ch);
            const float x = ax + (aw - k * cw) / 2.0f;
            const float y = ay + (ah - k * ch) / 2.0f;
            pushPiece(out, {x, y, x + k * cw, y + k * ch, 0.0f, 1.0f, 1.0f, 0.0f});
            break;
        }
        case kStretch:
            pushPiece(out, {ax, ay, ax + aw, ay + ah, 0.0f, 1.0f, 1.0f, 0.0f});
            break;
        default:
            break;
    }
}

}  // namespace Tolvane::Core
