/*
 * Moves coverage bytes from the CPU into one luminance texture that paint programs sample. Both
 * ways in, upload with ready bytes and resolve with strips from the rasterizer, run the same
 * sequence: beginRows checks the box, saves the GL state and binds the texture, putRows writes
 * rows, endRows puts the state back. The texture grows on demand and stays until release, or until
 * GL refuses it storage. bind then gives a program the texture and the scale from window pixels to
 * texels.
 */
#include "Render/GPU/CoverageCanvas.h"

#include <algorithm>

#include "Render/Common/WorkLimits.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLShader.h"
#include "Render/GPU/GLTextureUtil.h"
#include "Render/GPU/PictureFailure.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

// Read unfiltered at the fragment's own texel: a luminance texture reads its byte in red.
const char kSample[] =
    "uniform sampler2D ucoverage;\n"
    "uniform vec2 ucoverageTexel;\n"
    "float canvasCoverage() {\n"
    "    return texture2D(ucoverage, gl_FragCoord.xy * ucoverageTexel).r;\n"
    "}\n";

// Grows only and clears nothing, so earlier bytes remain in the buffer. A larger request may move
// it, which makes pointers from earlier calls invalid.
uint8_t* scratch(std::vector<uint8_t>& bytes, size_t count) {
    if (bytes.size() < count) bytes.resize(count);
    return bytes.data();
}

}  // namespace

CoverageCanvas::CoverageCanvas() = default;

CoverageCanvas::~CoverageCanvas() = default;

const char* CoverageCanvas::SampleSource() { return kSample; }

uint8_t* CoverageCanvas::coverage(size_t count) { return scratch(mCoverage, count); }

uint8_t* CoverageCanvas::band(size_t count) { return scratch(mBand, count); }

uint8_t* CoverageCanvas::combined(size_t count) { return scratch(mCombined, count); }

// On the early return the texture is not bound, so beginRows binds it itself. Growing gives the
// texture new storage and loses what it held. With 800x600 held and 600x900 asked for, the new
// size is 800x900 if that fits the bound.
bool CoverageCanvas::ensureSize(int width, int height) {
    if (mTexture != 0 && width <= mWidth && height <= mHeight) return true;
    OpenGLSuite* gl = Driver::GL();
    // Grown to hold both sizes, so that alternating destinations do not reallocate; but never
    // past the picture bound (a wide destination and a tall one would make a square of both
    // their long sides): then the size asked for alone.
    int w = std::max(width, mWidth), h = std::max(height, mHeight);
    if (!WorkLimits::sizeFits(PictureKind::kPicture, w, h)) {
        w = width;
        h = height;
    }
    if (mTexture == 0) gl->glGenTextures(1, &mTexture);
    gl->glBindTexture(GL_TEXTURE_2D, mTexture);
    // Its storage may be refused (memory has run out): the frame then fails, naming it, and the
    // picture is made again at the next upload.
    if (!UploadTexturePixels(true, w, h, GL_LUMINANCE, nullptr)) {
        PictureFailure::refused(w, h, PictureFailure::Why(PictureFailure::Kind::kTexture, w, h));
        gl->glDeleteTextures(1, &mTexture);
        mTexture = 0;
        mWidth = mHeight = 0;
        return false;
    }
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    mWidth = w;
    mHeight = h;
    return true;
}

bool CoverageCanvas::beginRows(int viewportRight, int viewportTop, const PixelBox& box) {
    if (box.empty()) return false;
    if (!PixelBox::Whole(viewportRight, viewportTop).contains(box)) {
        ZELogError("CoverageCanvas: a box at (%d, %d) of %dx%d lies beyond a viewport of %dx%d",
                   box.x, box.y, box.width, box.height, viewportRight, viewportTop);
        return false;
    }
    if (!WorkLimits::sizeFits(PictureKind::kPicture, viewportRight, viewportTop)) {
        ZELogError("CoverageCanvas: a viewport of %dx%d passes the picture bound", viewportRight,
                   viewportTop);
        return false;
    }
    OpenGLSuite* gl = Driver::GL();
    // Read before ensureSize, which may bind the canvas's own texture.
    gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &mBoundTexture);
    gl->glGetIntegerv(GL_UNPACK_ALIGNMENT, &mAlignment);
    if (!ensureSize(viewportRight, viewportTop)) {
        ZELogError("CoverageCanvas: a picture of %dx%d could not be made", viewportRight,
                   viewportTop);
        // Only the binding needs putting back here: the unpack alignment has not been changed yet.
        gl->glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(mBoundTexture));
        return false;
    }
    gl->glBindTexture(GL_TEXTURE_2D, mTexture);
    // Rows are packed without padding. With an alignment of 4, a box 5 wide would be read as 8
    // bytes a row, and each row after the first would start 3 bytes too far on.
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    mBox = box;
    ++mUploads;
    return true;
}

// Needs the binding and alignment set by beginRows. first counts from the box's bottom row, so row
// 0 lands at mBox.y.
void CoverageCanvas::putRows(int first, int count, const uint8_t* bytes) {
    Driver::GL()->glTexSubImage2D(GL_TEXTURE_2D, 0, mBox.x, mBox.y + first, mBox.width, count,
                                  GL_LUMINANCE, GL_UNSIGNED_BYTE, bytes);
}

void CoverageCanvas::endRows() {
    OpenGLSuite* gl = Driver::GL();
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, mAlignment);
    gl->glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(mBoundTexture));
}

bool CoverageCanvas::upload(int viewportRight, int viewportTop, const PixelBox& box,
                            const uint8_t* bytes) {
    if (bytes == nullptr || !beginRows(viewportRight, viewportTop, box)) return false;
    putRows(0, box.height, bytes);
    endRows();
    return true;
}

// Once the rasterizer has passed its sorting bound it still hands out the remaining rows, filled
// with zeros, so true means that every row was written, not that the coverage is whole.
bool CoverageCanvas::resolve(int viewportRight, int viewportTop, const PixelBox& box,
                             CoverageRasterizer::Rule rule, bool antiAlias) {
    // The size is compared first, so a mismatch returns before any GL state is touched and needs
    // no endRows.
    if (mRasterizer.width() != box.width || mRasterizer.height() != box.height ||
        !beginRows(viewportRight, viewportTop, box)) {
        mRasterizer.drop();
        return false;
    }
    // beginRows has refused an empty box, so the width is not 0 here. A box 3000 wide and 1000
    // high takes 1048576 / 3000 = 349 rows a strip, in strips of 349, 349 and 302.
    const int stripRows = std::clamp(kStripBytes / box.width, 1, box.height);
    uint8_t* bytes = coverage(static_cast<size_t>(stripRows) * static_cast<size_t>(box.width));
    int row = 0;
    while (row < box.height) {
        // Each call goes on from the row where the last one ended, and the call that reaches the
        // top row closes the rasterizer's box.
        const int count = mRasterizer.resolveRows(rule, antiAlias, stripRows, bytes,
                                                  static_cast<size_t>(box.width));
        if (count <= 0) break;
        putRows(row, count, bytes);
        row += count;
    }
    endRows();
    // A box not open (none begun, or already resolved) leaves the picture short.
    return row == box.height;
}

int CoverageCanvas::bind(GLShader& program, int unit) const {
    program.setUniformTexture("ucoverage", GL_TEXTURE_2D, mTexture, unit);
    // Scaled by the texture's size, not the viewport's, since the texture may be larger. In one
    // 800 wide, the fragment centre 10.5 reads at 10.5 / 800, the middle of texel 10.
    program.setUniform2f("ucoverageTexel", mWidth > 0 ? 1.0f / static_cast<float>(mWidth) : 0.0f,
                         mHeight > 0 ? 1.0f / static_cast<float>(mHeight) : 0.0f);
    return unit + 1;
}

void CoverageCanvas::release() {
    if (mTexture != 0) Driver::GL()->glDeleteTextures(1, &mTexture);
    mTexture = 0;
    mWidth = mHeight = 0;
    mBox = PixelBox{};
    // A paint that noted the last upload no longer finds its coverage here.
    ++mUploads;
    // Also closes any box still open in either rasterizer, so begin must be called again before
    // edges are added.
    mRasterizer.releaseScratch();
    mBandRasterizer.releaseScratch();
    // Swapping with an empty vector frees the memory, where clear would keep the capacity.
    std::vector<uint8_t>().swap(mCoverage);
    std::vector<uint8_t>().swap(mBand);
    std::vector<uint8_t>().swap(mCombined);
}

}  // namespace Tolvane::Core
