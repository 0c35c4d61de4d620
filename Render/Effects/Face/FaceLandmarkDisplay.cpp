/*
 * Draws face landmarks over a copy of the layer's picture, either as points or as mesh lines. Both
 * effects first copy the input, then draw with one shared vertex shader that takes positions in
 * layer pixels, and differ in where the positions come from. The point overlay keeps what its
 * caller last handed over and uploads it only after a change. The mesh overlay reads the faces
 * anew in each prepare step and uploads them one by one while drawing, against an index buffer
 * filled once. GL buffers and programs are made on the first draw that needs them and dropped in
 * unprepare.
 */
#include "Render/Effects/Face/FaceLandmarkDisplay.h"

#include <algorithm>

#include "Render/Effects/Common/EffectSize.h"
#include "Render/Effects/Face/FaceLandmarkReader.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLShader.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

// The face mesh's edge list, generated from FaceMeshTessellation.txt.
extern const uint32_t Render_Effects_Face_FaceMeshTessellation_txt[];
extern const size_t Render_Effects_Face_FaceMeshTessellation_txt_count;

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<FaceLandmarkDisplay> FaceLandmarkDisplayHelper(
    FaceLandmarkDisplay::kMatchName);
RenderEffectRegistrar<FaceLandmarkTessellation> FaceLandmarkTessellationHelper(
    FaceLandmarkTessellation::kMatchName);

// Layer pixels (origin top left, y down, shifted by the layer's growth) to clip space.
const char kVertex[] =
    "attribute vec2 position;\n"
    "uniform highp vec2 viewPort;\n"
    "uniform highp vec2 offset;\n"
    "uniform float pointSize;\n"
    "void main() {\n"
    "    vec2 v = vec2(position.x - viewPort.x * 0.5 + offset.x,\n"
    "                  viewPort.y * 0.5 - position.y + offset.y);\n"
    "    gl_Position = vec4(2.0 * v.x / viewPort.x, 2.0 * v.y / viewPort.y, 0.0, 1.0);\n"
    "    gl_PointSize = pointSize;\n"
    "}\n";

const char kCopyFragment[] =
    "varying highp vec2 textureCoords;\n"
    "uniform sampler2D texture_q1k;\n"
    "void main() { gl_FragColor = texture2D(texture_q1k, textureCoords); }\n";

// The colour is pasted into the fragment source, so it must be four comma-separated GLSL floats.
// Binding position to 0 matches the attribute index both draw methods enable.
std::shared_ptr<GLShader> makeProgram(const char* colour) {
    auto program = std::make_shared<GLShader>(
        kVertex, std::string("void main() { gl_FragColor = vec4(") + colour + "); }\n", false);
    program->addAttributeBinding("position", 0);
    return program;
}

// The size the overlays draw at (layer pixels; the tree's ratio applied) and the layer's growth.
void viewOf(const RenderEffect& effect, Vec2i& size, Vec2T<float>& offset) {
    size = EffectScaledWorkingSize(effect);
    offset = Vec2T<float>(0, 0);
    if (RenderLayer* layer = RenderLayer::parentLayerOf(effect)) {
        const Vec2T<float>& grown = layer->layerSizeExtendData().offset;
        const float ratio = effect.parent() != nullptr ? effect.parent()->resolutionRatio() : 1.0f;
        // The shader adds the offset after turning y upwards, hence the minus sign. In a 200 x 100
        // view, point (50, 25) lands at clip (-0.5, 0.5); a growth of (10, 10) at ratio 0.5 gives
        // offset (5, -5) and moves it to (-0.45, 0.4), 5 pixels right and down.
        offset = Vec2T<float>(grown.x * ratio, -grown.y * ratio);
    }
}

}  // namespace

FaceLandmarkDisplay::FaceLandmarkDisplay(RenderLayer* layer)
    : RenderEffect(layer, kMatchName), mCopy(std::string(kMatchName) + "_copy", kCopyFragment) {
    mCopy.registerProgram(mParent);
}

// The buffer id and the uploaded flag keep their defaults, so the copy uploads the landmarks into
// a buffer of its own.
FaceLandmarkDisplay::FaceLandmarkDisplay(const FaceLandmarkDisplay& other)
    : RenderEffect(other),
      mLandmarks(other.mLandmarks),
      mPointSize(other.mPointSize),
      mCopy(other.mCopy) {}

FaceLandmarkDisplay::~FaceLandmarkDisplay() {
    if (mBuffer != 0) Driver::GL()->glDeleteBuffers(1, &mBuffer);
}

// count is in floats, not points: 68 points are 136. The values are copied, so the caller's array
// need not outlive the call. A null pointer or a count of 0 or less leaves no landmarks.
void FaceLandmarkDisplay::updateLandmark(const float* points, int count) {
    mLandmarks.clear();
    if (points != nullptr && count > 0) mLandmarks.assign(points, points + count);
    mUploaded = false;
}

bool FaceLandmarkDisplay::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    if (!input || mParent == nullptr) return false;
    if (mCopy.begin(mParent, *input) == nullptr) return false;
    mCopy.draw();
    // Halving drops an unpaired last float: 135 values give 67 points.
    const int points = std::min(static_cast<int>(mLandmarks.size() / 2), kMaxPoints);
    // The picture has already been copied to the target, so this counts as drawn.
    if (points == 0) return true;
    OpenGLSuite* gl = Driver::GL();
    if (mBuffer == 0) gl->glGenBuffers(1, &mBuffer);
    gl->glBindBuffer(GL_ARRAY_BUFFER, mBuffer);
    // The buffer keeps its contents between frames, but it is bound on each draw because
    // glVertexAttribPointer records the buffer bound at that moment.
    if (!mUploaded) {
        gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(float) * 2 * points),
                         mLandmarks.data(), GL_STATIC_DRAW);
        mUploaded = true;
    }
    if (!mProgram) mProgram = makeProgram("0.0, 0.0, 0.0, 1.0");
    mProgram->useProgram();
    Vec2i size;
    Vec2T<float> offset;
    viewOf(*this, size, offset);
    mProgram->setUniform2f("viewPort", static_cast<float>(size.x), static_cast<float>(size.y));
    mProgram->setUniform2f("offset", offset.x, offset.y);
    mProgram->setUniform1f("pointSize", mPointSize);
    gl->glEnableVertexAttribArray(0);
    // Stride 8 is one x, y pair of floats; the null pointer means offset 0 in the bound buffer.
    gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    gl->glDrawArrays(GL_POINTS, 0, points);
    gl->glDisableVertexAttribArray(0);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

// The landmarks are kept. The uploaded flag has to fall with the buffer, or the next draw would
// create a new buffer and never fill it.
void FaceLandmarkDisplay::unprepare() {
    mProgram.reset();
    if (mBuffer != 0) Driver::GL()->glDeleteBuffers(1, &mBuffer);
    mBuffer = 0;
    mUploaded = false;
    mCopy.release();
    RenderEffect::unprepare();
}

// Gives null when the compiled-in list has another length than kMeshIndexCount, which keeps
// drawSelf from uploading past its end. 5112 indices make 2556 lines, or 852 triangles.
const uint32_t* FaceLandmarkTessellation::MeshIndices() {
    static_assert(kFacePoints == 468, "the mesh indexes the 468-point layout");
    return Render_Effects_Face_FaceMeshTessellation_txt_count == kMeshIndexCount
               ? Render_Effects_Face_FaceMeshTessellation_txt
               : nullptr;
}

FaceLandmarkTessellation::FaceLandmarkTessellation(RenderLayer* layer)
    : RenderEffect(layer, kMatchName), mCopy(std::string(kMatchName) + "_copy", kCopyFragment) {
    mCopy.registerProgram(mParent);
}

// Faces are not copied; the new object has none until its own prepareForFrame.
FaceLandmarkTessellation::FaceLandmarkTessellation(const FaceLandmarkTessellation& other)
    : RenderEffect(other), mLineWidth(other.mLineWidth), mCopy(other.mCopy) {}

FaceLandmarkTessellation::~FaceLandmarkTessellation() { releaseBuffers(); }

// Zeroed ids let unprepare and the destructor both call this, and make drawSelf upload the indices
// again.
void FaceLandmarkTessellation::releaseBuffers() {
    OpenGLSuite* gl = Driver::GL();
    if (mVertexBuffer != 0) gl->glDeleteBuffers(1, &mVertexBuffer);
    if (mIndexBuffer != 0) gl->glDeleteBuffers(1, &mIndexBuffer);
    mVertexBuffer = 0;
    mIndexBuffer = 0;
}

void FaceLandmarkTessellation::prepareForFrame(const TimeUnit& time) {
    // On failure the reader leaves the list as it was, so it is cleared here; otherwise the
    // previous frame's faces would be drawn again.
    if (!ReadLayerFaces(*this, mFaces)) mFaces.clear();
    RenderEffect::prepareForFrame(time);
}

bool FaceLandmarkTessellation::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    const uint32_t* mesh = MeshIndices();
    // Tested before the copy, so a frame without faces returns false with nothing drawn.
    if (!input || mParent == nullptr || mFaces.empty() || mesh == nullptr) return false;
    if (mCopy.begin(mParent, *input) == nullptr) return false;
    mCopy.draw();
    OpenGLSuite* gl = Driver::GL();
    if (mVertexBuffer == 0) gl->glGenBuffers(1, &mVertexBuffer);
    // The mesh is the same for each face and frame, so its indices are uploaded only when the
    // buffer is created.
    if (mIndexBuffer == 0) {
        gl->glGenBuffers(1, &mIndexBuffer);
        gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mIndexBuffer);
        gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(sizeof(uint32_t) * kMeshIndexCount), mesh,
                         GL_STATIC_DRAW);
    }
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mIndexBuffer);
    if (!mProgram) mProgram = makeProgram("1.0, 0.0, 0.0, 1.0");
    mProgram->useProgram();
    Vec2i size;
    Vec2T<float> offset;
    viewOf(*this, size, offset);
    mProgram->setUniform2f("viewPort", static_cast<float>(size.x), static_cast<float>(size.y));
    mProgram->setUniform2f("offset", offset.x, offset.y);
    // Has no effect on lines; the shared vertex shader declares it for the point overlay.
    mProgram->setUniform1f("pointSize", 1.0f);
    gl->glLineWidth(mLineWidth);
    gl->glBindBuffer(GL_ARRAY_BUFFER, mVertexBuffer);
    gl->glEnableVertexAttribArray(0);
    for (const std::vector<float>& face : mFaces) {
        // The indices address 468 points, so a face with fewer than 936 floats would be read past
        // its end.
        if (face.size() != 2u * kFacePoints) continue;
        // Each face replaces the previous one in the same buffer, after that one's draw call has
        // been issued.
        gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(float) * face.size()),
                         face.data(), GL_DYNAMIC_DRAW);
        gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
        gl->glDrawElements(GL_LINES, static_cast<GLsizei>(kMeshIndexCount), GL_UNSIGNED_INT,
                           nullptr);
    }
    gl->glDisableVertexAttribArray(0);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    // A buffer left bound here would make later index pointers count as offsets into it.
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

void FaceLandmarkTessellation::unprepare() {
    mProgram.reset();
    releaseBuffers();
    mCopy.release();
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
