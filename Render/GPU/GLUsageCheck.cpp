/*
 * Puts checking functions in front of entries of the driver's table and reports three kinds of
 * fault: a draw that samples a texture it also draws into, a texture read in one context after an
 * unsynchronised write in another, and a CPU copy from a texture with drawing still queued.
 * Install stores the loaded functions in gLoaded, and the checking ones call them from there.
 * Writes take serials from one process-wide counter; fences and finishes remember the serial they
 * cover, so each test is a comparison of numbers. That state lives in Records behind one mutex,
 * and report counts, logs and may abort.
 */
#include "Render/GPU/GLUsageCheck.h"

#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Render/GPU/GLContextPool.h"
#include "Render/GPU/OpenGLSuite.h"
#include "Render/GPU/SuiteEntryWrap.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core::GLUsageCheck {

namespace {

// Off leaves the table untouched, Abort stops the process at the first fault, and Log counts and
// prints faults and carries on. SetAbortOnFault can override the choice between the last two.
enum class Mode { Off, Abort, Log };

// Unset, empty and "0" switch the check off, and exactly "log" selects logging. Any other value
// aborts on faults, so "1" does, and so does "LOG", because the comparison is case-sensitive.
Mode readMode() {
    const char* value = std::getenv("TOLVANE_GL_CHECK");
    if (value == nullptr || value[0] == '\0' || std::strcmp(value, "0") == 0) return Mode::Off;
    if (std::strcmp(value, "log") == 0) return Mode::Log;
    return Mode::Abort;
}

// Read at the first call, when the driver's table is filled (not at static initialization, so
// that a program may set the variable before it first draws).
Mode mode() {
    // A function-local static is initialized once even when several threads arrive together;
    // changing the variable after that has no effect.
    static const Mode value = readMode();
    return value;
}
// Tells whether SetAbortOnFault was ever called. Until then gAbort's value is ignored and the
// environment's mode decides.
std::atomic<bool> gAbortSet{false};
std::atomic<bool> gAbort{false};
bool abortOnFault() {
    return gAbortSet.load(std::memory_order_relaxed) ? gAbort.load(std::memory_order_relaxed)
                                                     : mode() == Mode::Abort;
}
// Atomic because FaultCount reads it without taking the records' mutex.
std::atomic<uint64_t> gFaults{0};

// The functions loaded into the table, called by the checking ones.
struct Loaded {
    // The table that Install was given. State queries (bindings, uniforms, attachments) go through
    // it; the wrapped calls must go through the pointers below, since the table's own entries then
    // lead back to the checking functions.
    OpenGLSuite* gl = nullptr;
    decltype(&::glDrawArrays) drawArrays = nullptr;
    decltype(&::glDrawElements) drawElements = nullptr;
    decltype(&::glDrawRangeElements) drawRangeElements = nullptr;
    decltype(&::glDrawArraysInstanced) drawArraysInstanced = nullptr;
    decltype(&::glDrawElementsInstanced) drawElementsInstanced = nullptr;
    decltype(&::glClear) clear = nullptr;
    decltype(&::glTexImage2D) texImage2D = nullptr;
    decltype(&::glTexSubImage2D) texSubImage2D = nullptr;
    decltype(&::glTexStorage2D) texStorage2D = nullptr;
    decltype(&::glGenerateMipmap) generateMipmap = nullptr;
    decltype(&::glCopyTexImage2D) copyTexImage2D = nullptr;
    decltype(&::glCopyTexSubImage2D) copyTexSubImage2D = nullptr;
    decltype(&::glBlitFramebuffer) blitFramebuffer = nullptr;
    decltype(&::glReadPixels) readPixels = nullptr;
    decltype(&::glDeleteTextures) deleteTextures = nullptr;
    decltype(&::glLinkProgram) linkProgram = nullptr;
    decltype(&::glDeleteProgram) deleteProgram = nullptr;
    decltype(&::glFinish) finish = nullptr;
    decltype(&::glFenceSync) fenceSync = nullptr;
    decltype(&::glWaitSync) waitSync = nullptr;
    decltype(&::glClientWaitSync) clientWaitSync = nullptr;
    decltype(&::glDeleteSync) deleteSync = nullptr;
};
// Filled by Install before any checking function can run, and only read by the checks afterwards.
Loaded gLoaded;

// A sampler of a program: its uniform location, its name and the binding it reads.
struct Sampler {
    // -1 is GL's answer for a name that is not an active uniform; samplersOf keeps no sampler with
    // it.
    GLint location = -1;
    GLenum binding = GL_TEXTURE_BINDING_2D;
    std::string name;
};

// The last write of a texture: the context that made it, its serial, and whether drawing made
// it (drawing is queued; uploads are not).
struct Write {
    // Used only as an identity to compare and as a map key. checkHandover also overwrites it with
    // the reader's context after a report, so that the same write is not reported again.
    void* context = nullptr;
    uint64_t serial = 0;
    // beforeCpuCopy looks only at writes with this set, and clears it once it has reported one.
    bool drawn = false;
};

// Everything here is shared by all contexts and threads and is touched only with the mutex held.
// The mutex is not recursive: helpers such as recordWrite, checkHandover and samplersOf expect it
// locked and must not lock it themselves.
struct Records {
    std::mutex mutex;
    // Counts writes across all contexts and is raised before use, so the first write gets 1. A
    // fence or finish recorded with serial 7 covers writes 1 to 7 of its context and not write 8.
    uint64_t serial = 0;
    // Samplers by program name, filled at the first draw with the program. Linking or deleting the
    // program drops the entry, because a new link may change locations and the name may be reused.
    std::map<GLuint, std::vector<Sampler>> programs;
    std::map<GLuint, Write> writes;
    // Per context, the serial up to which its work is known finished.
    std::map<void*, uint64_t> finished;
    // Per (reader, writer) pair, the writer's serial up to which the reader waited on a fence.
    std::map<std::pair<void*, void*>, uint64_t> waited;
    // Fences: the context that made each and the serial then.
    std::map<GLsync, std::pair<void*, uint64_t>> fences;
};
Records& records() {
    // Allocated once and never destroyed, so GL calls made while static objects are being torn
    // down at exit still find a live mutex and maps.
    static Records* r = new Records();
    return *r;
}

void* currentContext() { return GLContextGetCurrentContext(); }

// Callers hold the records' mutex, so nothing here may lock it. The fault is counted and logged
// before the possible abort, which leaves the message and the call stack as the last output.
void report(const char* call, const std::string& what) {
    gFaults.fetch_add(1, std::memory_order_relaxed);
    ZELogError("GL check: %s: %s", call, what.c_str());
    void* frames[48];
    const int count = backtrace(frames, 48);
    static const char kHeader[] = "GL check: called from:\n";
    // sizeof counts the terminating zero, which is left out: 23 of the 24 bytes are written. A
    // failed write is ignored and the stack is still printed.
    if (write(STDERR_FILENO, kHeader, sizeof kHeader - 1) < 0) {
    }
    // Writes straight to the descriptor, without allocating memory for the symbol strings as
    // backtrace_symbols would.
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
    if (abortOnFault()) std::abort();
}

// Maps a sampler's type to the glGet name that tells which texture is bound for it on a unit, not
// to the texture target. Zero stands for a type that is not checked, and samplersOf skips those
// uniforms along with all that are not samplers.
GLenum bindingOfSampler(GLenum type) {
    switch (type) {
        case GL_SAMPLER_2D:
        case GL_SAMPLER_2D_SHADOW:
        case GL_INT_SAMPLER_2D:
        case GL_UNSIGNED_INT_SAMPLER_2D:
            return GL_TEXTURE_BINDING_2D;
        case GL_SAMPLER_CUBE:
        case GL_SAMPLER_CUBE_SHADOW:
        case GL_INT_SAMPLER_CUBE:
        case GL_UNSIGNED_INT_SAMPLER_CUBE:
            return GL_TEXTURE_BINDING_CUBE_MAP;
        case GL_SAMPLER_3D:
        case GL_INT_SAMPLER_3D:
        case GL_UNSIGNED_INT_SAMPLER_3D:
            return GL_TEXTURE_BINDING_3D;
        case GL_SAMPLER_2D_ARRAY:
        case GL_SAMPLER_2D_ARRAY_SHADOW:
        case GL_INT_SAMPLER_2D_ARRAY:
        case GL_UNSIGNED_INT_SAMPLER_2D_ARRAY:
            return GL_TEXTURE_BINDING_2D_ARRAY;
        default:
            return 0;
    }
}

// The program's active samplers, found once per link (records locked).
const std::vector<Sampler>& samplersOf(GLuint program) {
    Records& r = records();
    auto found = r.programs.find(program);
    if (found != r.programs.end()) return found->second;
    // Creates the entry before the uniforms are read, so a program without samplers is remembered
    // as an empty list and not queried again at each draw. The returned reference stays valid
    // while the mutex is held, since erasing the entry needs the lock.
    std::vector<Sampler>& samplers = r.programs[program];
    OpenGLSuite* gl = gLoaded.gl;
    GLint count = 0;
    gl->glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gl->glGetActiveUniform(program, static_cast<GLuint>(i), sizeof name, &length, &size, &type,
                               name);
        const GLenum binding = bindingOfSampler(type);
        if (binding == 0) continue;
        std::string base(name, static_cast<size_t>(std::max(length, 0)));
        const size_t bracket = base.find('[');
        if (bracket != std::string::npos) base.resize(bracket);
        for (GLint element = 0; element < std::max(size, 1); ++element) {
            Sampler sampler;
            // Each element of a sampler array has its own unit and so needs its own entry: base
            // "maps" with size 3 gives maps[0], maps[1] and maps[2]. With size 1 the bare name is
            // enough for the location query.
            sampler.name = size > 1 ? base + "[" + std::to_string(element) + "]" : base;
            sampler.location = gl->glGetUniformLocation(program, sampler.name.c_str());
            sampler.binding = binding;
            if (sampler.location >= 0) samplers.push_back(std::move(sampler));
        }
    }
    return samplers;
}

struct Bound {
    GLuint texture = 0;
    GLint unit = 0;
    const Sampler* sampler = nullptr;
};

// The textures the current program samples, with their units.
void sampledTextures(GLuint program, std::vector<Bound>& out) {
    OpenGLSuite* gl = gLoaded.gl;
    const std::vector<Sampler>& samplers = samplersOf(program);
    // Leaves before the active unit is touched, so there is nothing to put back.
    if (samplers.empty()) return;
    GLint active = GL_TEXTURE0;
    // Reading a binding means making its unit active, which is state the engine relies on. The
    // unit is saved here and restored after the loop, so that the check does not redirect the
    // engine's next bind or upload.
    gl->glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    for (const Sampler& sampler : samplers) {
        GLint unit = 0;
        // A sampler uniform's value is a unit index: value 2 means that the binding is read from
        // GL_TEXTURE0 + 2.
        gl->glGetUniformiv(program, sampler.location, &unit);
        gl->glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        GLint texture = 0;
        gl->glGetIntegerv(sampler.binding, &texture);
        // A unit with no texture bound is left out. The stored sampler pointer refers into the
        // cached list and is valid only as long as the caller keeps the mutex locked.
        if (texture != 0) out.push_back(Bound{static_cast<GLuint>(texture), unit, &sampler});
    }
    gl->glActiveTexture(static_cast<GLenum>(active));
}

// The textures attached to the framebuffer bound at target (colour, depth, stencil).
int attachedTextures(GLenum target, GLenum bindingQuery, GLuint& framebuffer, GLuint (&out)[3]) {
    OpenGLSuite* gl = gLoaded.gl;
    GLint bound = 0;
    gl->glGetIntegerv(bindingQuery, &bound);
    framebuffer = static_cast<GLuint>(bound);
    // Framebuffer 0 is the default one, which has no texture attachments; asking it about
    // GL_COLOR_ATTACHMENT0 would raise a GL error that the engine would later find.
    if (bound == 0) return 0;
    int count = 0;
    // Three attachment points are looked at, which matches the size of the caller's array. Colour
    // attachments beyond the first are not looked at.
    for (GLenum attachment : {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}) {
        GLint type = GL_NONE;
        gl->glGetFramebufferAttachmentParameteriv(target, attachment,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        // The type is asked first because OpenGL ES 2 raises an error when the object name of an
        // empty attachment is queried. Renderbuffers are passed over too: their names are separate
        // from texture names, and the two could coincide.
        if (type != GL_TEXTURE) continue;
        GLint name = 0;
        gl->glGetFramebufferAttachmentParameteriv(target, attachment,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        if (name != 0) out[count++] = static_cast<GLuint>(name);
    }
    return count;
}

// Whether the current context has separate read and draw framebuffers (OpenGL ES 3 or desktop
// GL): asking an OpenGL ES 2 context about them would leave an error the engine would find.
bool separateReadFramebuffer() {
    // The version string of an ES context starts "OpenGL ES " (10 characters), so index 10 is the
    // major version: "OpenGL ES 2.0" gives '2' and false, "OpenGL ES 3.2" gives '3' and true. A
    // desktop string such as "4.6" lacks the prefix and gives true.
    const char* version = reinterpret_cast<const char*>(gLoaded.gl->glGetString(GL_VERSION));
    if (version == nullptr) return false;
    const char* es = std::strstr(version, "OpenGL ES ");
    return es == nullptr || es[10] >= '3';
}

// GL_FRAMEBUFFER stands for the draw framebuffer in every version.
GLenum drawTarget() { return GL_FRAMEBUFFER; }
GLenum drawBinding() { return GL_FRAMEBUFFER_BINDING; }
// Target and binding query must be chosen by the same test, or attachedTextures would ask one
// framebuffer for its number and another for its attachments.
GLenum readTarget() { return separateReadFramebuffer() ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER; }
GLenum readBinding() {
    return separateReadFramebuffer() ? GL_READ_FRAMEBUFFER_BINDING : GL_FRAMEBUFFER_BINDING;
}

std::string contextName(void* context) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", context);
    return text;
}

// A read of the texture in the current context: faults when another context wrote it last and
// no fence or finish of that context covers the write (records locked).
void checkHandover(const char* call, GLuint texture, void* context) {
    Records& r = records();
    auto found = r.writes.find(texture);
    if (found == r.writes.end()) return;
    Write& last = found->second;
    // Within one context GL keeps its commands in order, so a read after the context's own write
    // needs no fence.
    if (last.context == context || last.context == nullptr) return;
    // A finish in the writing context settles the write for every reader; a wait on a fence,
    // looked up next, settles it only for the context that waited. Say A's write has serial 5 and
    // B waited on A's fence of serial 7: B may read. If A then writes again with serial 8, B's
    // next read is a fault until it waits on a newer fence.
    const auto finished = r.finished.find(last.context);
    if (finished != r.finished.end() && finished->second >= last.serial) return;
    const auto waited = r.waited.find({context, last.context});
    if (waited != r.waited.end() && waited->second >= last.serial) return;
    const std::string what = "texture " + std::to_string(texture) + " written in context " +
                             contextName(last.context) + " is read in context " +
                             contextName(context) + " with no fence waited on since";
    // Reported once per write.
    last.context = context;
    report(call, what);
}

// Replaces the earlier record, so only the latest write of a texture is known. The mutex must be
// locked. Texture 0 means nothing is bound or attached and is not recorded.
void recordWrite(GLuint texture, void* context, bool drawn) {
    if (texture == 0) return;
    Records& r = records();
    r.writes[texture] = Write{context, ++r.serial, drawn};
}

// The texture bound to GL_TEXTURE_2D on the active unit.
GLuint boundTexture2D() {
    GLint texture = 0;
    gLoaded.gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    return static_cast<GLuint>(texture);
}

// Runs ahead of the real draw, so that a fault is reported before the driver executes the call. It
// queries what the program samples and what is attached, then tests each sampled texture against
// both the attachments and the record of its last write.
void beforeDraw(const char* call) {
    OpenGLSuite* gl = gLoaded.gl;
    GLint program = 0;
    gl->glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    void* context = currentContext();
    // Held to the end of the function because the samplers named in the messages belong to the
    // shared cache.
    std::lock_guard<std::mutex> lock(records().mutex);
    GLuint framebuffer = 0;
    GLuint attached[3] = {0, 0, 0};
    const int attachedCount = attachedTextures(drawTarget(), drawBinding(), framebuffer, attached);
    // With no program in use there are no samplers to look up.
    if (program == 0) return;
    std::vector<Bound> sampled;
    sampledTextures(static_cast<GLuint>(program), sampled);
    for (const Bound& bound : sampled) {
        for (int i = 0; i < attachedCount; ++i) {
            if (bound.texture != attached[i]) continue;
            report(call, "feedback loop: texture " + std::to_string(bound.texture) + " on unit " +
                             std::to_string(bound.unit) + " is read by sampler '" +
                             bound.sampler->name + "' of program " + std::to_string(program) +
                             " and attached to the draw framebuffer " +
                             std::to_string(framebuffer));
        }
        // A texture read by two samplers is tested twice but reported once, since the first report
        // makes this context the recorded writer.
        checkHandover(call, bound.texture, context);
    }
}

// Gives each texture attached to the draw framebuffer a new serial. Running after the draw keeps
// the order right: a fence made next records a serial at least as high and so covers this draw.
void afterDraw() {
    void* context = currentContext();
    std::lock_guard<std::mutex> lock(records().mutex);
    GLuint framebuffer = 0;
    GLuint attached[3] = {0, 0, 0};
    const int count = attachedTextures(drawTarget(), drawBinding(), framebuffer, attached);
    for (int i = 0; i < count; ++i) recordWrite(attached[i], context, true);
}

// A copy on the CPU from the read framebuffer: faults on a source with drawing queued into it.
void beforeCpuCopy(const char* call) {
    void* context = currentContext();
    std::lock_guard<std::mutex> lock(records().mutex);
    Records& r = records();
    GLuint framebuffer = 0;
    GLuint attached[3] = {0, 0, 0};
    const int count = attachedTextures(readTarget(), readBinding(), framebuffer, attached);
    for (int i = 0; i < count; ++i) {
        checkHandover(call, attached[i], context);
        auto found = r.writes.find(attached[i]);
        // Uploads pass, and so do textures with no recorded write; what can fault is drawing that
        // no finish has covered.
        if (found == r.writes.end() || !found->second.drawn) continue;
        // For example, drawing with serial 12 is a fault when this context last finished at serial
        // 10, and passes when it finished at 12 or later. A fence does not count here, only
        // glFinish.
        const auto finished = r.finished.find(context);
        if (finished != r.finished.end() && finished->second >= found->second.serial) continue;
        report(call, "copy on the CPU from texture " + std::to_string(attached[i]) +
                         " (framebuffer " + std::to_string(framebuffer) +
                         "), drawn into since the context last finished: the copy may run "
                         "before that drawing; copy by a draw (TextureBoxCopy)");
        // Keeps the message to one per write; the next draw into the texture makes a new record
        // and can be reported again.
        found->second.drawn = false;
    }
}

// The pattern for all the draw calls: check, call the loaded function with the arguments
// unchanged, then record the attached textures as written.
void GL_APIENTRY checkedDrawArrays(GLenum mode, GLint first, GLsizei count) {
    beforeDraw("glDrawArrays");
    gLoaded.drawArrays(mode, first, count);
    afterDraw();
}

void GL_APIENTRY checkedDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    beforeDraw("glDrawElements");
    gLoaded.drawElements(mode, count, type, indices);
    afterDraw();
}

void GL_APIENTRY checkedDrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count,
                                          GLenum type, const void* indices) {
    beforeDraw("glDrawRangeElements");
    gLoaded.drawRangeElements(mode, start, end, count, type, indices);
    afterDraw();
}

void GL_APIENTRY checkedDrawArraysInstanced(GLenum mode, GLint first, GLsizei count,
                                            GLsizei instances) {
    beforeDraw("glDrawArraysInstanced");
    gLoaded.drawArraysInstanced(mode, first, count, instances);
    afterDraw();
}

void GL_APIENTRY checkedDrawElementsInstanced(GLenum mode, GLsizei count, GLenum type,
                                              const void* indices, GLsizei instances) {
    beforeDraw("glDrawElementsInstanced");
    gLoaded.drawElementsInstanced(mode, count, type, indices, instances);
    afterDraw();
}

// A clear samples nothing, so there is no check before it. It does change the attached textures
// and is recorded as drawing, whichever buffers the mask names.
void GL_APIENTRY checkedClear(GLbitfield mask) {
    gLoaded.clear(mask);
    afterDraw();
}

// The upload calls name a target, not a texture, so the texture is found from the binding on the
// active unit. Callers must therefore have checked that the target is GL_TEXTURE_2D; uploads to
// cube faces and other targets are not recorded.
void recordUpload() {
    void* context = currentContext();
    std::lock_guard<std::mutex> lock(records().mutex);
    recordWrite(boundTexture2D(), context, false);
}

void GL_APIENTRY checkedTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                                   GLsizei height, GLint border, GLenum format, GLenum type,
                                   const void* pixels) {
    gLoaded.texImage2D(target, level, internalformat, width, height, border, format, type, pixels);
    if (target == GL_TEXTURE_2D) recordUpload();
}

void GL_APIENTRY checkedTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width,
                                      GLsizei height, GLenum format, GLenum type,
                                      const void* pixels) {
    gLoaded.texSubImage2D(target, level, x, y, width, height, format, type, pixels);
    if (target == GL_TEXTURE_2D) recordUpload();
}

void GL_APIENTRY checkedTexStorage2D(GLenum target, GLsizei levels, GLenum internalformat,
                                     GLsizei width, GLsizei height) {
    gLoaded.texStorage2D(target, levels, internalformat, width, height);
    if (target == GL_TEXTURE_2D) recordUpload();
}

// Making mipmaps rewrites the texture's smaller levels, so readers in other contexts need a fence
// after it just as after an upload.
void GL_APIENTRY checkedGenerateMipmap(GLenum target) {
    gLoaded.generateMipmap(target);
    if (target == GL_TEXTURE_2D) recordUpload();
}

// Both ends of the copy are handled: the read framebuffer's textures are checked as the source
// before the call, and the bound texture is recorded as the destination after it.
void GL_APIENTRY checkedCopyTexImage2D(GLenum target, GLint level, GLenum internalformat, GLint x,
                                       GLint y, GLsizei width, GLsizei height, GLint border) {
    beforeCpuCopy("glCopyTexImage2D");
    gLoaded.copyTexImage2D(target, level, internalformat, x, y, width, height, border);
    if (target == GL_TEXTURE_2D) recordUpload();
}

void GL_APIENTRY checkedCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                          GLint x, GLint y, GLsizei width, GLsizei height) {
    beforeCpuCopy("glCopyTexSubImage2D");
    gLoaded.copyTexSubImage2D(target, level, xoffset, yoffset, x, y, width, height);
    if (target == GL_TEXTURE_2D) recordUpload();
}

// The source is the read framebuffer and the destination the draw framebuffer, so the destination
// is recorded through afterDraw and counts as drawn: a further CPU copy from it without a finish
// is a fault.
void GL_APIENTRY checkedBlitFramebuffer(GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1,
                                        GLint dstX0, GLint dstY0, GLint dstX1, GLint dstY1,
                                        GLbitfield mask, GLenum filter) {
    beforeCpuCopy("glBlitFramebuffer");
    gLoaded.blitFramebuffer(srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter);
    afterDraw();
}

// Only the handover between contexts is checked. Reading back what the same context has just drawn
// is not a fault here, unlike the copies, and the read does not mark the context as finished.
void GL_APIENTRY checkedReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                                   GLenum type, void* pixels) {
    {
        // The inner scope releases the mutex before the real call, so that other threads' GL calls
        // are not held up while the pixels are read back.
        void* context = currentContext();
        std::lock_guard<std::mutex> lock(records().mutex);
        GLuint framebuffer = 0;
        GLuint attached[3] = {0, 0, 0};
        const int count = attachedTextures(readTarget(), readBinding(), framebuffer, attached);
        for (int i = 0; i < count; ++i) checkHandover("glReadPixels", attached[i], context);
    }
    gLoaded.readPixels(x, y, width, height, format, type, pixels);
}

void GL_APIENTRY checkedDeleteTextures(GLsizei count, const GLuint* textures) {
    {
        // The records go before the textures do. Once a name is deleted another thread may be
        // given it again, and erasing afterwards could remove the record of the new texture's
        // first write.
        std::lock_guard<std::mutex> lock(records().mutex);
        for (GLsizei i = 0; textures != nullptr && i < count; ++i) {
            records().writes.erase(textures[i]);
        }
    }
    gLoaded.deleteTextures(count, textures);
}

void GL_APIENTRY checkedLinkProgram(GLuint program) {
    {
        std::lock_guard<std::mutex> lock(records().mutex);
        records().programs.erase(program);
    }
    gLoaded.linkProgram(program);
}

void GL_APIENTRY checkedDeleteProgram(GLuint program) {
    {
        std::lock_guard<std::mutex> lock(records().mutex);
        records().programs.erase(program);
    }
    gLoaded.deleteProgram(program);
}

// The serial is noted after the real finish has returned. It may include other contexts' writes,
// which does no harm: the entry is looked up only for writes of this context.
void GL_APIENTRY checkedFinish() {
    gLoaded.finish();
    void* context = currentContext();
    std::lock_guard<std::mutex> lock(records().mutex);
    records().finished[context] = records().serial;
}

GLsync GL_APIENTRY checkedFenceSync(GLenum condition, GLbitfield flags) {
    GLsync sync = gLoaded.fenceSync(condition, flags);
    void* context = currentContext();
    std::lock_guard<std::mutex> lock(records().mutex);
    // The fence is paired with the context that made it, because a wait vouches for that context's
    // writes alone. A null result means that no fence was made, and nothing is recorded.
    if (sync != nullptr) records().fences[sync] = {context, records().serial};
    return sync;
}

// Turns a wait into knowledge about the pair of waiting and fencing contexts. A fence without a
// record is ignored.
void waitedOn(GLsync sync) {
    void* context = currentContext();
    std::lock_guard<std::mutex> lock(records().mutex);
    Records& r = records();
    auto found = r.fences.find(sync);
    if (found == r.fences.end()) return;
    uint64_t& upTo = r.waited[{context, found->second.first}];
    // Fences may be waited on out of order: after a wait up to serial 9, waiting on an older fence
    // of serial 4 must not lower what is known.
    upTo = std::max(upTo, found->second.second);
}

// glWaitSync returns nothing, so the wait is always counted; it makes the GL server hold back this
// context's later commands, not the calling thread.
void GL_APIENTRY checkedWaitSync(GLsync sync, GLbitfield flags, GLuint64 timeout) {
    gLoaded.waitSync(sync, flags, timeout);
    waitedOn(sync);
}

GLenum GL_APIENTRY checkedClientWaitSync(GLsync sync, GLbitfield flags, GLuint64 timeout) {
    const GLenum result = gLoaded.clientWaitSync(sync, flags, timeout);
    // After a timeout or a failed wait the fence may still be pending, so the writer's work must
    // not be taken as covered.
    if (result == GL_ALREADY_SIGNALED || result == GL_CONDITION_SATISFIED) waitedOn(sync);
    return result;
}

void GL_APIENTRY checkedDeleteSync(GLsync sync) {
    {
        // Erased before the real delete for the same reason as textures: the driver may hand out
        // the same pointer for a new fence, whose record must survive.
        std::lock_guard<std::mutex> lock(records().mutex);
        records().fences.erase(sync);
    }
    gLoaded.deleteSync(sync);
}

}  // namespace

// Meant to run once the table holds the driver's functions. When the mode is Off it returns at
// once, so drawing then costs nothing extra.
void Install(OpenGLSuite& gl) {
    if (mode() == Mode::Off) return;
    Loaded& l = gLoaded;
    // Set before the first entry is wrapped, since the checking functions query GL state through
    // it.
    l.gl = &gl;
    WrapSuiteEntry(gl.glDrawArrays, l.drawArrays, &checkedDrawArrays);
    WrapSuiteEntry(gl.glDrawElements, l.drawElements, &checkedDrawElements);
    WrapSuiteEntry(gl.glDrawRangeElements, l.drawRangeElements, &checkedDrawRangeElements);
    WrapSuiteEntry(gl.glDrawArraysInstanced, l.drawArraysInstanced, &checkedDrawArraysInstanced);
    WrapSuiteEntry(gl.glDrawElementsInstanced, l.drawElementsInstanced,
                   &checkedDrawElementsInstanced);
    WrapSuiteEntry(gl.glClear, l.clear, &checkedClear);
    WrapSuiteEntry(gl.glTexImage2D, l.texImage2D, &checkedTexImage2D);
    WrapSuiteEntry(gl.glTexSubImage2D, l.texSubImage2D, &checkedTexSubImage2D);
    WrapSuiteEntry(gl.glTexStorage2D, l.texStorage2D, &checkedTexStorage2D);
    WrapSuiteEntry(gl.glGenerateMipmap, l.generateMipmap, &checkedGenerateMipmap);
    WrapSuiteEntry(gl.glCopyTexImage2D, l.copyTexImage2D, &checkedCopyTexImage2D);
    WrapSuiteEntry(gl.glCopyTexSubImage2D, l.copyTexSubImage2D, &checkedCopyTexSubImage2D);
    WrapSuiteEntry(gl.glBlitFramebuffer, l.blitFramebuffer, &checkedBlitFramebuffer);
    WrapSuiteEntry(gl.glReadPixels, l.readPixels, &checkedReadPixels);
    WrapSuiteEntry(gl.glDeleteTextures, l.deleteTextures, &checkedDeleteTextures);
    WrapSuiteEntry(gl.glLinkProgram, l.linkProgram, &checkedLinkProgram);
    WrapSuiteEntry(gl.glDeleteProgram, l.deleteProgram, &checkedDeleteProgram);
    WrapSuiteEntry(gl.glFinish, l.finish, &checkedFinish);
    WrapSuiteEntry(gl.glFenceSync, l.fenceSync, &checkedFenceSync);
    WrapSuiteEntry(gl.glWaitSync, l.waitSync, &checkedWaitSync);
    WrapSuiteEntry(gl.glClientWaitSync, l.clientWaitSync, &checkedClientWaitSync);
    WrapSuiteEntry(gl.glDeleteSync, l.deleteSync, &checkedDeleteSync);
    ZELogInfo("GL check: on (%s)", mode() == Mode::Log ? "faults are counted" : "faults abort");
}

bool Enabled() { return mode() != Mode::Off; }

uint64_t FaultCount() { return gFaults.load(std::memory_order_relaxed); }

// Takes effect from the next fault and overrides the environment's choice. It does not turn the
// check on: with the mode Off no entry is wrapped and no fault is ever found.
void SetAbortOnFault(bool abort) {
    gAbort.store(abort, std::memory_order_relaxed);
    gAbortSet.store(true, std::memory_order_relaxed);
}

}  // namespace Tolvane::Core::GLUsageCheck
