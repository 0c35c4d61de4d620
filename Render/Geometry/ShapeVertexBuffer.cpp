/*
 * Keeps the vertices of several ranges in one list and copies the list to a GL buffer. Allocating
 * appends to the list and records the range's address; removing closes the gap and shifts the
 * starts of the ranges behind it. Changes to the list mostly just mark it dirty, and binding then
 * brings the GL copy up to date.
 */
#include "Render/Geometry/ShapeVertexBuffer.h"

#include <algorithm>
#include <cstring>

#include "Render/GPU/Driver.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

// A negative name means no GL buffer was ever made, so no GL call is needed then.
ShapeVertexBuffer::~ShapeVertexBuffer() {
    if (mBufferName >= 0) {
        auto* gl = Driver::GL();
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        const GLuint name = static_cast<GLuint>(mBufferName);
        gl->glDeleteBuffers(1, &name);
    }
}

// The range's address is kept, so it must not move or die while registered. Growing the list may
// also move it in memory, which invalidates pointers from getShaderVertex.
void ShapeVertexBuffer::allocShaderVertices(Range& range) {
    range.start = static_cast<int32_t>(mShaderVerts.size());
    mShaderVerts.resize(mShaderVerts.size() + static_cast<size_t>(std::max(range.count, 0)));
    // A range allocated again is not listed twice, which would shift it twice on a later removal.
    if (std::find(mRanges.begin(), mRanges.end(), &range) == mRanges.end())
        mRanges.push_back(&range);
    markDirty();
}

void ShapeVertexBuffer::removeShaderVertices(Range& range) {
    auto it = std::find(mRanges.begin(), mRanges.end(), &range);
    if (it == mRanges.end()) return;
    for (Range* other : mRanges) {
        // With ranges of 30 vertices at 0 and 20 at 30, removing the first moves the second to 0.
        // The removed range keeps its own old start and count.
        if (other != &range && other->start > range.start) other->start -= range.count;
    }
    mRanges.erase(it);
    const size_t first =
        static_cast<size_t>(std::clamp(range.start, 0, static_cast<int32_t>(mShaderVerts.size())));
    const size_t last =
        std::min(mShaderVerts.size(), first + static_cast<size_t>(std::max(range.count, 0)));
    mShaderVerts.erase(mShaderVerts.begin() + static_cast<std::ptrdiff_t>(first),
                       mShaderVerts.begin() + static_cast<std::ptrdiff_t>(last));
    markDirty();
}

void ShapeVertexBuffer::bindShaderVertexBuffer() {
    auto* gl = Driver::GL();
    if (mBufferName < 0) {
        GLuint name = 0;
        gl->glGenBuffers(1, &name);
        mBufferName = static_cast<int32_t>(name);
        // A new buffer holds no data, so the list must be uploaded even if it has not changed.
        markDirty();
    }
    // Must come before updateCache, because cache uploads to whichever buffer is bound.
    gl->glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(mBufferName));
    updateCache();
}

void ShapeVertexBuffer::cache() {
    Driver::GL()->glBufferData(
        GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mShaderVerts.size() * sizeof(ShapeBufferVertex)),
        mShaderVerts.empty() ? nullptr : mShaderVerts.data(), GL_DYNAMIC_DRAW);
}

// The ranges are forgotten but not altered, so removing one of them afterwards does nothing.
void ShapeVertexBuffer::flush() {
    mShaderVerts.clear();
    mRanges.clear();
}

ShapeBufferVertex* ShapeVertexBuffer::getShaderVertex(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= mShaderVerts.size()) {
        ZELogInfo("mShaderVerts out of range");
        return nullptr;
    }
    markDirty();
    return &mShaderVerts[static_cast<size_t>(index)];
}

void ShapeVertexBuffer::fillShaderVertices(int32_t index, const float* data, int32_t floatCount) {
    if (index < 0 || static_cast<size_t>(index) >= mShaderVerts.size() || floatCount <= 0) {
        ZELogError("fillShaderVertices: index %d out of range", index);
        return;
    }
    // The index counts vertices, the room and floatCount count floats, six to a vertex. With 10
    // vertices and index 8 there is room for 12, so 18 floats are cut to 12.
    const size_t room = (mShaderVerts.size() - static_cast<size_t>(index)) * 6;
    const size_t count = std::min(room, static_cast<size_t>(floatCount));
    std::memcpy(static_cast<void*>(&mShaderVerts[static_cast<size_t>(index)]), data,
                count * sizeof(float));
    markDirty();
}

// Measured in floats, not vertices or bytes: 10 vertices give 60.
int32_t ShapeVertexBuffer::getShaderVertexBufferOffset() const {
    return static_cast<int32_t>(mShaderVerts.size() * 6);
}

}  // namespace Tolvane::Core
