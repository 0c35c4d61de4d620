#include "Render/Shape/PLOverPaint.h"

#include <algorithm>

#include "Render/GPU/Driver.h"
#include "Render/GPU/GLRenderDestination.h"
#include "Render/Shape/PLGroup.h"
#include "Render/Shape/PLPainter.h"
#include "Render/Shape/PLShape.h"

namespace Tolvane::Core {

bool PLOverPaint::takeLevels() {
    // Taking levels may clear the depth buffer: the paints batched so far are drawn first.
    mBatch.flush();
    // At most as many paints as the depth buffer has levels for; the next ones take more, the
    // buffer cleared between (each paint needs only its own levels below what it paints over).
    const int paints = std::min(mPaintsLeft, PLPainter::kOverDepthLevels / PLPainter::kOverLevels);
    const int level =
        mDestination->beginOverPaint(paints * PLPainter::kOverLevels, PLPainter::kOverDepthLevels);
    if (level < 0) return false;
    mLevel = level;
    mLevelsLeft = paints;
    return true;
}

bool PLOverPaint::begin(GLRenderDestination& destination, int count, PLPaintBlend blend,
                        const PLPaintMatte* matte, float opacity) {
    end();
    mDestination = &destination;
    mPaintsLeft = count;
    mBlend = blend;
    mMatte = matte;
    mOpacity = opacity;
    if (count <= 0 || !takeLevels()) {
        mDestination = nullptr;
        return false;
    }
    OpenGLSuite* gl = Driver::GL();
    // The depth test stays on while the depth buffer is attached, as binding the destination
    // left it; the next bind without the buffer switches both off.
    gl->glEnable(GL_DEPTH_TEST);
    gl->glDepthMask(GL_TRUE);
    PLPainter::BlendOverPicture(blend == PLPaintBlend::kPlain);
    return true;
}

bool PLOverPaint::paint(PLShape& shape) {
    if (mDestination == nullptr || mPaintsLeft <= 0) return false;
    if (mLevelsLeft == 0 && !takeLevels()) return false;
    bool drew = mBlend == PLPaintBlend::kPlain && mMatte == nullptr &&
                shape.addTo(mBatch, mLevel, mOpacity);
    if (!drew) {
        mBatch.flush();
        drew = shape.drawOver(mLevel, mBlend, mMatte, mOpacity);
    }
    mLevel += PLPainter::kOverLevels;
    --mLevelsLeft;
    --mPaintsLeft;
    // The last paint draws the batch, before the caller goes on to anything else.
    if (mPaintsLeft == 0) mBatch.flush();
    return drew;
}

void PLOverPaint::passOnlyWithin(PLGroup& area) {
    if (mDestination == nullptr) return;
    mBatch.flush();
    OpenGLSuite* gl = Driver::GL();
    gl->glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    gl->glClearDepthf(0.0f);
    gl->glClear(GL_DEPTH_BUFFER_BIT);
    gl->glDepthFunc(GL_ALWAYS);
    gl->glDepthRangef(1.0f, 1.0f);
    area.drawPaintedArea();
    PLPainter::EndDepthLevels();
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void PLOverPaint::passEverywhere() {
    if (mDestination == nullptr) return;
    mBatch.flush();
    OpenGLSuite* gl = Driver::GL();
    gl->glClearDepthf(1.0f);
    gl->glClear(GL_DEPTH_BUFFER_BIT);
}

void PLOverPaint::end() {
    if (mDestination == nullptr) return;
    mBatch.flush();
    Driver::GL()->glDisable(GL_BLEND);
    mDestination->setDepthBufferEnable(false);
    mDestination = nullptr;
    mMatte = nullptr;
}

}  // namespace Tolvane::Core
