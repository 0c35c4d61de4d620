#include "Render/GPU/CompilerRoom.h"

#include <algorithm>
#include <atomic>

#include "Render/GPU/GLContextPlatform.h"
#include "Render/GPU/OpenGLSuite.h"
#include "Render/GPU/PictureFailure.h"
#include "Render/GPU/SuiteEntryWrap.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core::CompilerRoom {

namespace {

using Work = GLContextPlatform::CompilerWork;

std::atomic<bool> gChecked{false};

// The functions loaded into the table, called once the room is there.
struct Loaded {
    decltype(&::glDrawArrays) drawArrays = nullptr;
    decltype(&::glDrawElements) drawElements = nullptr;
    decltype(&::glDrawRangeElements) drawRangeElements = nullptr;
    decltype(&::glDrawArraysInstanced) drawArraysInstanced = nullptr;
    decltype(&::glDrawElementsInstanced) drawElementsInstanced = nullptr;
    decltype(&::glClear) clear = nullptr;
    decltype(&::glBlitFramebuffer) blitFramebuffer = nullptr;
    decltype(&::glGenerateMipmap) generateMipmap = nullptr;
    decltype(&::glCopyTexImage2D) copyTexImage2D = nullptr;
    decltype(&::glCopyTexSubImage2D) copyTexSubImage2D = nullptr;
    decltype(&::glReadPixels) readPixels = nullptr;
    decltype(&::glTexSubImage2D) texSubImage2D = nullptr;
    decltype(&::glFlush) flush = nullptr;
    decltype(&::glFinish) finish = nullptr;
    decltype(&::glFenceSync) fenceSync = nullptr;
    decltype(&::glClientWaitSync) clientWaitSync = nullptr;
    // Not wrapped: what the work draws over is asked with them.
    decltype(&::glGetIntegerv) getIntegerv = nullptr;
    // OpenGL ES 3.1, loaded by name where the driver hands it out; null elsewhere.
    void(GL_APIENTRY* getTexLevelParameteriv)(GLenum, GLint, GLenum, GLint*) = nullptr;
};
Loaded gLoaded;

#ifndef GL_TEXTURE_WIDTH
#define GL_TEXTURE_WIDTH 0x1000
#endif
#ifndef GL_TEXTURE_HEIGHT
#define GL_TEXTURE_HEIGHT 0x1001
#endif

// What a call draws over in the bound picture, from the picture's corner to the far corner of
// what it draws: the rasterizer keeps commands for each tile of that (see
// GLContextPlatform::admitCompiler).
struct Area {
    int width = 0;
    int height = 0;
};

Area farCorner(GLint x0, GLint y0, GLint x1, GLint y1) {
    return {std::max({x0, x1, 0}), std::max({y0, y1, 0})};
}

// A draw's, a clear's and a flush's: the viewport, which the engine sets to the size of the
// destination it binds (GLRenderDestination), read back from the driver's state. A clear is
// sorted into the tiles by the next draw or flush, once that viewport is set; a clear as a
// destination is bound comes before the new viewport, and the scene that binding carries out is
// the one drawn through the viewport still set.
Area viewportArea() {
    if (gLoaded.getIntegerv == nullptr) return {};
    GLint box[4] = {0, 0, 0, 0};
    gLoaded.getIntegerv(GL_VIEWPORT, box);
    return farCorner(box[0], box[1], box[0] + box[2], box[1] + box[3]);
}

// A mipmap chain's: its largest level drawn, half the bound texture's sides; nothing where the
// driver does not say the texture's size.
Area mipmapArea(GLenum target) {
    if (gLoaded.getTexLevelParameteriv == nullptr) return {};
    GLint width = 0, height = 0;
    gLoaded.getTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, &width);
    gLoaded.getTexLevelParameteriv(target, 0, GL_TEXTURE_HEIGHT, &height);
    return {std::max(width / 2, 1), std::max(height / 2, 1)};
}

thread_local bool tInFrame = false;
// Why work was refused in this thread's frame, or outside a frame since the last one; empty when
// none was.
thread_local std::string tFailure;

void fail(const std::string& why) {
    if (!tFailure.empty()) return;
    tFailure = why;
    // In a frame the render manager names the reason when it refuses the frame.
    if (!tInFrame) ZELogWarn("GL work is left undone: %s", why.c_str());
}

// Asks the platform for room for the work: false, the thread's frame failed, when there is none.
bool admit(Work work, Area area = Area()) {
    GLContextPlatform* platform = GLContextPlatform::installed();
    if (platform == nullptr) return true;
    const std::string why = platform->admitCompiler(work, area.width, area.height);
    if (why.empty()) return true;
    fail(why);
    return false;
}

void done() {
    if (GLContextPlatform* platform = GLContextPlatform::installed()) platform->compilerDone();
}

// Before a drawing call: once the frame has failed (here, or for a picture the driver would not
// make) nothing more of it is drawn: the driver would compile for work that is thrown away, with
// memory already short.
bool admitDraw(Area area) {
    if (tInFrame && (!tFailure.empty() || PictureFailure::failed())) return false;
    return admit(Work::Draw, area);
}

bool admitDraw() { return admitDraw(viewportArea()); }

void GL_APIENTRY roomDrawArrays(GLenum mode, GLint first, GLsizei count) {
    if (!admitDraw()) return;
    gLoaded.drawArrays(mode, first, count);
    done();
}

void GL_APIENTRY roomDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    if (!admitDraw()) return;
    gLoaded.drawElements(mode, count, type, indices);
    done();
}

void GL_APIENTRY roomDrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count,
                                       GLenum type, const void* indices) {
    if (!admitDraw()) return;
    gLoaded.drawRangeElements(mode, start, end, count, type, indices);
    done();
}

void GL_APIENTRY roomDrawArraysInstanced(GLenum mode, GLint first, GLsizei count,
                                         GLsizei instances) {
    if (!admitDraw()) return;
    gLoaded.drawArraysInstanced(mode, first, count, instances);
    done();
}

void GL_APIENTRY roomDrawElementsInstanced(GLenum mode, GLsizei count, GLenum type,
                                           const void* indices, GLsizei instances) {
    if (!admitDraw()) return;
    gLoaded.drawElementsInstanced(mode, count, type, indices, instances);
    done();
}

void GL_APIENTRY roomClear(GLbitfield mask) {
    if (!admitDraw()) return;
    gLoaded.clear(mask);
    done();
}

void GL_APIENTRY roomBlitFramebuffer(GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1,
                                     GLint dstX0, GLint dstY0, GLint dstX1, GLint dstY1,
                                     GLbitfield mask, GLenum filter) {
    if (!admitDraw(farCorner(dstX0, dstY0, dstX1, dstY1))) return;
    gLoaded.blitFramebuffer(srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter);
    done();
}

void GL_APIENTRY roomGenerateMipmap(GLenum target) {
    if (!admitDraw(mipmapArea(target))) return;
    gLoaded.generateMipmap(target);
    done();
}

void GL_APIENTRY roomCopyTexImage2D(GLenum target, GLint level, GLenum internalformat, GLint x,
                                    GLint y, GLsizei width, GLsizei height, GLint border) {
    if (!admitDraw(farCorner(0, 0, width, height))) return;
    gLoaded.copyTexImage2D(target, level, internalformat, x, y, width, height, border);
    done();
}

void GL_APIENTRY roomCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                       GLint x, GLint y, GLsizei width, GLsizei height) {
    if (!admitDraw(farCorner(xoffset, yoffset, xoffset + width, yoffset + height))) return;
    gLoaded.copyTexSubImage2D(target, level, xoffset, yoffset, x, y, width, height);
    done();
}

// Before a call that may carry out the drawing queued so far: the platform gives what room it
// can, and the call is made whatever it answers, its callers not being able to do without it.
void admitFlush() {
    if (GLContextPlatform* platform = GLContextPlatform::installed()) {
        const Area area = viewportArea();
        platform->admitCompiler(Work::Flush, area.width, area.height);
    }
}

void GL_APIENTRY roomReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                                GLenum type, void* pixels) {
    admitFlush();
    gLoaded.readPixels(x, y, width, height, format, type, pixels);
    done();
}

void GL_APIENTRY roomTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width,
                                   GLsizei height, GLenum format, GLenum type, const void* pixels) {
    admitFlush();
    gLoaded.texSubImage2D(target, level, x, y, width, height, format, type, pixels);
    done();
}

void GL_APIENTRY roomFlush() {
    admitFlush();
    gLoaded.flush();
    done();
}

void GL_APIENTRY roomFinish() {
    admitFlush();
    gLoaded.finish();
    done();
}

GLsync GL_APIENTRY roomFenceSync(GLenum condition, GLbitfield flags) {
    admitFlush();
    GLsync sync = gLoaded.fenceSync(condition, flags);
    done();
    return sync;
}

GLenum GL_APIENTRY roomClientWaitSync(GLsync sync, GLbitfield flags, GLuint64 timeout) {
    admitFlush();
    const GLenum result = gLoaded.clientWaitSync(sync, flags, timeout);
    done();
    return result;
}

}  // namespace

void Install(OpenGLSuite& gl) {
    GLContextPlatform* platform = GLContextPlatform::installed();
    const bool checks = platform != nullptr && platform->checksCompilerRoom();
    gChecked.store(checks, std::memory_order_release);
    if (!checks) return;
    Loaded& l = gLoaded;
    WrapSuiteEntry(gl.glDrawArrays, l.drawArrays, &roomDrawArrays);
    WrapSuiteEntry(gl.glDrawElements, l.drawElements, &roomDrawElements);
    WrapSuiteEntry(gl.glDrawRangeElements, l.drawRangeElements, &roomDrawRangeElements);
    WrapSuiteEntry(gl.glDrawArraysInstanced, l.drawArraysInstanced, &roomDrawArraysInstanced);
    WrapSuiteEntry(gl.glDrawElementsInstanced, l.drawElementsInstanced, &roomDrawElementsInstanced);
    WrapSuiteEntry(gl.glClear, l.clear, &roomClear);
    WrapSuiteEntry(gl.glBlitFramebuffer, l.blitFramebuffer, &roomBlitFramebuffer);
    WrapSuiteEntry(gl.glGenerateMipmap, l.generateMipmap, &roomGenerateMipmap);
    WrapSuiteEntry(gl.glCopyTexImage2D, l.copyTexImage2D, &roomCopyTexImage2D);
    WrapSuiteEntry(gl.glCopyTexSubImage2D, l.copyTexSubImage2D, &roomCopyTexSubImage2D);
    WrapSuiteEntry(gl.glReadPixels, l.readPixels, &roomReadPixels);
    WrapSuiteEntry(gl.glTexSubImage2D, l.texSubImage2D, &roomTexSubImage2D);
    WrapSuiteEntry(gl.glFlush, l.flush, &roomFlush);
    WrapSuiteEntry(gl.glFinish, l.finish, &roomFinish);
    WrapSuiteEntry(gl.glFenceSync, l.fenceSync, &roomFenceSync);
    WrapSuiteEntry(gl.glClientWaitSync, l.clientWaitSync, &roomClientWaitSync);
    l.getIntegerv = gl.glGetIntegerv;
    l.getTexLevelParameteriv = reinterpret_cast<decltype(l.getTexLevelParameteriv)>(
        platform->procAddress("glGetTexLevelParameteriv"));
}

bool Checked() { return gChecked.load(std::memory_order_acquire); }

bool admitProgram() {
    if (!Checked()) return true;
    if (tInFrame && !tFailure.empty()) return false;
    return admit(Work::Program);
}

void programBuilt() {
    if (Checked()) done();
}

void startFrame() { tInFrame = true; }

void endFrame() {
    tInFrame = false;
    tFailure.clear();
}

bool failed() { return !tFailure.empty(); }

const std::string& failure() { return tFailure; }

}  // namespace Tolvane::Core::CompilerRoom
