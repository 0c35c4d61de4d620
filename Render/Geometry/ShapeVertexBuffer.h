// The vertex list shared by a drawing's fill and stroke caches, and its GL array buffer. Each
// cache owns one contiguous range of the list; removing a range moves the later ones down. The
// list is uploaded lazily, the next time the buffer is bound after a change.
#pragma once

#include <cstdint>
#include <vector>

#include "Render/Foundation/Math/Range.h"
#include "Render/Foundation/Properties/CacheableObject.h"
#include "Render/GPU/GLBase.h"
#include "Render/Geometry/ShapeBufferVertex.h"

namespace Tolvane::Core {

class ShapeVertexBuffer : public CacheableObject, public GLBase {
public:
    ShapeVertexBuffer() = default;
    ~ShapeVertexBuffer() override;

    ShapeVertexBuffer(const ShapeVertexBuffer&) = delete;
    ShapeVertexBuffer& operator=(const ShapeVertexBuffer&) = delete;

    // Appends range.count vertices and makes range start at them; the range is registered (not
    // owned) so that later removals can move it.
    void allocShaderVertices(Range& range);
    // Erases the range's vertices and moves later ranges down; unregistered ranges change nothing.
    void removeShaderVertices(Range& range);
    // Creates the GL buffer on first use, binds it to GL_ARRAY_BUFFER and uploads when dirty.
    void bindShaderVertexBuffer();
    void cache() override;
    void flush();
    // Marks dirty; null (and a log line) past the end.
    ShapeBufferVertex* getShaderVertex(int32_t index);
    void fillShaderVertices(int32_t index, const float* data, int32_t floatCount);
    int32_t getShaderVertexBufferOffset() const;

    std::vector<ShapeBufferVertex>& vertices() { return mShaderVerts; }
    const std::vector<ShapeBufferVertex>& vertices() const { return mShaderVerts; }

private:
    std::vector<ShapeBufferVertex> mShaderVerts;
    std::vector<Range*> mRanges;
    int32_t mBufferName = -1;
};

}  // namespace Tolvane::Core
