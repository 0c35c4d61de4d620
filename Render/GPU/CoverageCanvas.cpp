#include "Render/GPU/CoverageCanvas.h"

#include <algorithm>

#include "Render/Common/WorkLimits.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLShader.h"
#include "Render/GPU/GLTextureUtil.h"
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

bool CoverageCanvas::ensureSize(int width, int height) {
    if (mTexture != 0 && width <= mWidth && height <= mHeight) return true;
    OpenGLSuite* gl = Driver::GL();
    // Grown to hold both sizes, so that alternating destinations do not reallocate.
    const int w = std::max(width, mWidth), h = std::max(height, mHeight);
    if (mTexture == 0) gl->glGenTextures(1, &mTexture);
    gl->glBindTexture(GL_TEXTURE_2D, mTexture);
    // Its storage may be refused (memory has run out): the picture is then made again at the
    // next upload.
    if (!UploadTexturePixels(true, w, h, GL_LUMINANCE, nullptr)) {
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

bool CoverageCanvas::upload(int viewportRight, int viewportTop, const PixelBox& box,
                            const uint8_t* bytes) {
    if (box.empty() || bytes == nullptr) return false;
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
    GLint boundTexture = 0, alignment = 4;
    gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    gl->glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    if (!ensureSize(viewportRight, viewportTop)) {
        ZELogError("CoverageCanvas: a picture of %dx%d could not be made", viewportRight,
                   viewportTop);
        gl->glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTexture));
        return false;
    }
    gl->glBindTexture(GL_TEXTURE_2D, mTexture);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl->glTexSubImage2D(GL_TEXTURE_2D, 0, box.x, box.y, box.width, box.height, GL_LUMINANCE,
                        GL_UNSIGNED_BYTE, bytes);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    gl->glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTexture));
    mBox = box;
    ++mUploads;
    return true;
}

int CoverageCanvas::bind(GLShader& program, int unit) const {
    program.setUniformTexture("ucoverage", GL_TEXTURE_2D, mTexture, unit);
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
    mRasterizer.releaseScratch();
    std::vector<uint8_t>().swap(mCoverage);
    std::vector<uint8_t>().swap(mBand);
    std::vector<uint8_t>().swap(mCombined);
}

}  // namespace Tolvane::Core
