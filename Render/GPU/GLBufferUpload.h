// Vertex and index buffers that follow a mesh: grown when the mesh outgrows them, updated in place
// when it changed, shrunk when it falls well under their size.
#pragma once

#include <vector>

#include "Render/GPU/Driver.h"

namespace Tolvane::Core {

// Buffers above this many elements are given back once less than half of them is used.
constexpr int kGLBufferShrinkThreshold = 1000;

inline void deleteGLBuffer(GLuint& name, int& capacity) {
    if (name != 0) Driver::GL()->glDeleteBuffers(1, &name);
    name = 0;
    capacity = 0;
}

inline bool shouldShrinkGLBuffer(int used, int capacity) {
    return used > 0 && capacity > kGLBufferShrinkThreshold && 2 * used < capacity;
}

// Binds and uploads: a new allocation when the data outgrew the capacity, an update from offset 0
// when the mesh changed. Returns whether anything was sent.
template <typename T>
bool uploadGLBuffer(GLenum target, GLuint buffer, const std::vector<T>& data, int& capacity,
                    bool changed) {
    auto* gl = Driver::GL();
    gl->glBindBuffer(target, buffer);
    const int count = static_cast<int>(data.size());
    const auto bytes = static_cast<GLsizeiptr>(data.size() * sizeof(T));
    if (capacity < count) {
        gl->glBufferData(target, bytes, data.data(), GL_DYNAMIC_DRAW);
        capacity = count;
        return true;
    }
    if (changed && count > 0) {
        gl->glBufferSubData(target, 0, bytes, data.data());
        return true;
    }
    return false;
}

}  // namespace Tolvane::Core
