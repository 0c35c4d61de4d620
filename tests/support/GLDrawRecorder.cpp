/*
 * Replaces two entries of the driver's table with functions that note each draw and pass it on.
 * Plain function pointers carry no object, so the saved entries and the list are shared by the
 * whole file. A second live recorder would save the recording functions as the originals, and they
 * would then call themselves without end.
 */
#include "support/GLDrawRecorder.h"

#include <algorithm>

#include "Render/GPU/Driver.h"

using namespace Tolvane::Core;

namespace TolvaneTest {

namespace {

decltype(&::glDrawArrays) gDrawArrays = nullptr;
decltype(&::glDrawElements) gDrawElements = nullptr;
std::vector<GLDrawRecorder::Draw> gDraws;

void GL_APIENTRY recordDrawArrays(GLenum mode, GLint first, GLsizei count) {
    gDraws.push_back({mode, count});
    gDrawArrays(mode, first, count);
}

void GL_APIENTRY recordDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    gDraws.push_back({mode, count});
    gDrawElements(mode, count, type, indices);
}

}  // namespace

GLDrawRecorder::GLDrawRecorder() {
    OpenGLSuite* gl = Driver::GL();
    // The list is emptied here and not in the destructor, so each recorder starts from nothing.
    gDraws.clear();
    gDrawArrays = gl->glDrawArrays;
    gDrawElements = gl->glDrawElements;
    gl->glDrawArrays = &recordDrawArrays;
    gl->glDrawElements = &recordDrawElements;
}

GLDrawRecorder::~GLDrawRecorder() {
    OpenGLSuite* gl = Driver::GL();
    gl->glDrawArrays = gDrawArrays;
    gl->glDrawElements = gDrawElements;
}

const std::vector<GLDrawRecorder::Draw>& GLDrawRecorder::draws() const { return gDraws; }

int GLDrawRecorder::count(GLenum mode, GLsizei count) const {
    return static_cast<int>(std::count_if(gDraws.begin(), gDraws.end(), [&](const Draw& draw) {
        return draw.mode == mode && draw.count == count;
    }));
}

}  // namespace TolvaneTest
