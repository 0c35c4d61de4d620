/*
 * Detects refused picture storage through the GL error flag and keeps the first refusal of a frame
 * as text, per thread. PictureAllocation clears old errors when constructed, and taken() reads the
 * new one, has Why() find the reason and passes it to refused(). That logs it and, between
 * startFrame() and endFrame(), stores it for failed() and failure() to report.
 */
#include "Render/GPU/PictureFailure.h"

#include <algorithm>

#include "Render/GPU/DrawingScope.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLContextPlatform.h"
#include "Render/GPU/GLError.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

thread_local bool tCounting = false;
// Outlives endFrame(): failure() still returns the text until the next startFrame(), while
// failed() is already false.
thread_local std::string tFailure;

// GL keeps one flag per error kind: a few reads clear them all.
constexpr int kMaxErrorsDrained = 8;

}  // namespace

void PictureFailure::startFrame() {
    tCounting = true;
    tFailure.clear();
}

void PictureFailure::endFrame() { tCounting = false; }

void PictureFailure::refused(int width, int height, const std::string& why) {
    const std::string failure = "the GL driver could not make a " + std::to_string(width) + "x" +
                                std::to_string(height) + " picture for " + DrawingScope::current() +
                                " (" + why + ")";
    ZELogError("%s", failure.c_str());
    if (tCounting && tFailure.empty()) tFailure = failure;
}

bool PictureFailure::failed() { return tCounting && !tFailure.empty(); }

const std::string& PictureFailure::failure() { return tFailure; }

std::string PictureFailure::LargerThan(int side) {
    return "larger than the " + std::to_string(side) + " the GL driver can make";
}

int PictureFailure::LargestSide(Kind kind) {
    // Stays 0 if the query writes nothing, and Why() then skips its size test.
    GLint largest = 0;
    Driver::GL()->glGetIntegerv(
        kind == Kind::kTexture ? GL_MAX_TEXTURE_SIZE : GL_MAX_RENDERBUFFER_SIZE, &largest);
    return std::max(largest, 0);
}

std::string PictureFailure::Why(Kind kind, int width, int height) {
    const int largest = LargestSide(kind);
    // Only a side beyond the limit counts: with a limit of 16384, 20000x100 is too large, but
    // 16384x4096 falls through to the memory reason.
    if (largest > 0 && std::max(width, height) > largest) return LargerThan(largest);
    const GLContextPlatform* platform = GLContextPlatform::installed();
    const std::string bound = platform != nullptr ? platform->memoryBound() : std::string();
    return bound.empty() ? "no memory" : "no memory: " + bound;
}

PictureAllocation::PictureAllocation(PictureFailure::Kind kind, int width, int height)
    : mKind(kind), mWidth(width), mHeight(height) {
    OpenGLSuite* gl = Driver::GL();
    // The bound also ends the loop if the driver keeps returning errors.
    for (int i = 0; i < kMaxErrorsDrained && gl->glGetError() != GL_NO_ERROR; ++i) {
    }
}

bool PictureAllocation::taken(bool sized) const {
    // Reading the flag clears it, so the value is kept for both the test and the log line.
    const GLenum error = Driver::GL()->glGetError();
    if (error == GL_NO_ERROR && sized) return true;
    const char* kind = mKind == PictureFailure::Kind::kTexture ? "texture" : "renderbuffer";
    if (error != GL_NO_ERROR) {
        ZELogWarn("GL error %s (0x%04x) allocating a %dx%d %s", GLErrorName(error), error, mWidth,
                  mHeight, kind);
    } else {
        ZELogWarn("A %dx%d %s was made without storage", mWidth, mHeight, kind);
    }
    PictureFailure::refused(mWidth, mHeight, PictureFailure::Why(mKind, mWidth, mHeight));
    return false;
}

}  // namespace Tolvane::Core
