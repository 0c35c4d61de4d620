/*
 * Collects the meshes and uniform values of several paints in memory and hands them to GL as one
 * indexed draw. add appends a paint's matrix, colour, alpha and depth to parallel arrays, and the
 * paint's position in them is the index its vertices carry; flush uploads, draws and empties the
 * arrays. The arrays sit in a staging object taken from the thread's spares at the first add and
 * given back by flush, so between calls mStaging is null exactly while mPaints is 0.
 */
#include "Render/Shape/PLPaintBatch.h"

#include <cmath>
#include <cstddef>

#include "Render/GPU/Driver.h"
#include "Render/GPU/GLShader.h"
#include "Render/Shape/PLPainter.h"
#include "Render/Shape/PLPatternShader.h"

namespace Tolvane::Core {

namespace {

// Stagings of batches drawn on this thread, ready for the next batches.
thread_local std::vector<std::unique_ptr<PLPaintBatch::Staging>> tSpareStagings;

}  // namespace

// Compares exactly, with no tolerance, so a transform with the slightest tilt is turned down. The
// third column is not looked at because the points' z of 0 cancels it.
bool PLPaintBatch::FlatTransform(const Mat4T<float>& transform) {
    // Column-major: row 3 (w) is 0 0 _ 1 and row 2 (z) 0 0 _ z for the points (x, y, 0, 1) the
    // paints are made of, z inside the clip volume as drawOver's draws leave it.
    const float* m = transform.data();
    return m[3] == 0.0f && m[7] == 0.0f && m[15] == 1.0f && m[2] == 0.0f && m[6] == 0.0f &&
           std::fabs(m[14]) < 1.0f;
}

void PLPaintBatch::add(const PLBatchedPaint& paint) {
    // One draw has one program and kBatchPaints places in its uniform arrays. flush sets mPaints
    // to 0 and gives the staging away, so this has to come before both are used below.
    if (mPaints == PLPatternShader::kBatchPaints || (mProgram && paint.program != mProgram))
        flush();
    mProgram = paint.program;
    if (!mStaging) {
        if (tSpareStagings.empty()) {
            mStaging = std::make_unique<Staging>();
        } else {
            mStaging = std::move(tSpareStagings.back());
            tSpareStagings.pop_back();
        }
    }
    Staging& s = *mStaging;
    const auto index = static_cast<float>(mPaints);
    ++mPaints;
    // Copied, like the mesh further down, so the caller may change or free its data once add
    // returns.
    s.columns.insert(s.columns.end(), paint.transform->data(), paint.transform->data() + 16);
    s.colours.insert(s.colours.end(), paint.colour, paint.colour + 4);
    // The whole depth range takes clip-space z to z / 2 + 1 / 2, the level's depth, exactly:
    // the depth is 1 less a multiple of 2^-18.
    s.params.push_back(paint.alpha);
    // The inverse of that mapping: a depth of 0.75 is stored as z 0.5, and 0.5 / 2 + 1 / 2 gives
    // 0.75 back.
    s.params.push_back(2.0f * PLPainter::OverDepth(paint.level) - 1.0f);
    if (paint.band != nullptr && paint.band->size() >= 3) {
        // Triangle k of the strip as GL makes it: k, k + 1, k + 2, the first two swapped for an
        // odd k.
        const auto first = static_cast<uint32_t>(s.vertices.size());
        for (const PLVertexAnti& b : *paint.band)
            s.vertices.push_back({b.x, b.y, b.u, b.v, index, 1.0f});
        const auto count = static_cast<uint32_t>(paint.band->size());
        // A strip of four vertices gives 0, 1, 2 and then, for k = 1, 2, 1, 3.
        for (uint32_t k = 0; k + 2 < count; ++k) {
            const uint32_t odd = k & 1u;
            s.indices.push_back(first + k + odd);
            s.indices.push_back(first + k + 1 - odd);
            s.indices.push_back(first + k + 2);
        }
    }
    // Taken anew after the band's vertices, as the mesh's own indices start from 0.
    const auto first = static_cast<uint32_t>(s.vertices.size());
    for (const PLVertex& p : *paint.vertices)
        s.vertices.push_back({p.x, p.y, 0.0f, 0.0f, index, 0.0f});
    const std::vector<uint32_t>& indices = *paint.indices;
    for (const PLDrawCommand& command : *paint.commands) {
        // Not bounds-checked: a command's range must lie within paint.indices, which
        // PLPainter::addTo makes sure of.
        for (uint32_t k = command.first; k < command.first + command.count; ++k)
            s.indices.push_back(first + indices[k]);
    }
}

void PLPaintBatch::flush() {
    if (mPaints == 0) return;
    OpenGLSuite* gl = Driver::GL();
    Staging& s = *mStaging;
    if (!s.indices.empty()) {
        GLShader& program = *mProgram;
        program.useProgram();
        // A matrix is four vec4 columns, hence four entries a paint.
        program.setUniform4fv("umvp", s.columns.data(), 4 * mPaints);
        program.setUniform4fv("ucolors", s.colours.data(), mPaints);
        program.setUniform2fv("upaint", s.params.data(), mPaints);
        gl->glDepthRangef(0.0f, 1.0f);
        // A higher level has a smaller depth, so a later paint passes over earlier ones, while a
        // second fragment of the same paint at a pixel is turned away.
        gl->glDepthFunc(GL_LESS);
        GLuint buffers[2] = {};
        gl->glGenBuffers(2, buffers);
        gl->glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        gl->glBufferData(GL_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(s.vertices.size() * sizeof(Vertex)),
                         s.vertices.data(), GL_STREAM_DRAW);
        gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(s.indices.size() * sizeof(uint32_t)),
                         s.indices.data(), GL_STREAM_DRAW);
        for (GLuint a = 0; a < 3; ++a) gl->glEnableVertexAttribArray(a);
        gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        gl->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                  reinterpret_cast<const void*>(offsetof(Vertex, u)));
        gl->glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                  reinterpret_cast<const void*>(offsetof(Vertex, paint)));
        gl->glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(s.indices.size()), GL_UNSIGNED_INT,
                           nullptr);
        for (GLuint a = 0; a < 3; ++a) gl->glDisableVertexAttribArray(a);
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        gl->glDeleteBuffers(2, buffers);
        program.unuseProgram();
        PLPainter::EndDepthLevels();
    }
    // Reached without a draw too, when the paints held no triangles. Clearing keeps the vectors'
    // capacity, and the move leaves mStaging null for the next add to fill.
    mProgram.reset();
    mPaints = 0;
    s.columns.clear();
    s.colours.clear();
    s.params.clear();
    s.vertices.clear();
    s.indices.clear();
    tSpareStagings.push_back(std::move(mStaging));
}

}  // namespace Tolvane::Core
