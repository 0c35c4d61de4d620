/*
 * Fills a list of rectangles in the current render destination with a solid colour or a gradient.
 * The caller gathers colour stops in a FillInfo; draw turns the rectangles into one vertex buffer,
 * passes the stops and the gradient points as uniforms and paints everything in a single call. The
 * vertex layout is shared knowledge: BuildVertexBuffer writes it, the stride and the attribute
 * offsets in draw read it, and the locations are fixed when the program is registered.
 */
#include "Render/Effects/DistanceField/FillRender.h"

#include <string>

#include "Render/Effects/Common/EffectShaderText.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/GLShader.h"
#include "Render/GPU/GLShaderManager.h"
#include "Render/GPU/GLShaderProperty.h"
#include "Render/GPU/RenderPassOwner.h"
#include "Render/Log/corelog/ZELog.h"

extern const char Render_Effects_DistanceField_StyleProgram_glsl[];

namespace Tolvane::Core {

namespace {

constexpr int kPositionLocation = 0;
constexpr int kUvLocation = 1;
constexpr int kRectLocation = 2;
// Must match the eight floats BuildVertexBuffer writes per vertex: position (2), texture
// coordinate (2) and rectangle (4).
constexpr GLsizei kStride = FillRender::kVertexFloats * sizeof(float);

std::string key(int type) { return "Styler_FillRender_" + std::to_string(type); }

std::string piece(const char* name) {
    return EffectGlslPiece(Render_Effects_DistanceField_StyleProgram_glsl, name);
}

// Does nothing without a shader manager, which is why draw registers again when the lookup finds
// no program.
void registerProgram(const RenderPassOwner* layer, int type) {
    std::shared_ptr<GLShaderManager> shaders = layer ? layer->shaderManager() : nullptr;
    if (!shaders) return;
    GLShaderProperty property;
    property.vertexSource = piece("rectVertex");
    // The pieces are joined in order of use, as GLSL needs a function declared before it is
    // called. Any type other than kRectGradient gets the solid body.
    property.fragmentSource = piece("gradient") + piece("rectHead") +
                              piece(type == FillRender::kRectGradient ? "rectLinear" : "rectSolid");
    property.priority = kGLShaderPriority2;
    // Fixed locations let draw set its attributes by constant; otherwise the linker would be free
    // to choose them.
    property.attributeBindings = {
        {"position", kPositionLocation}, {"input_uv", kUvLocation}, {"input_rect", kRectLocation}};
    shaders->addShader(key(type), property);
}

}  // namespace

// A position holds one colour. Inserting 0 red, 1 blue and 0 green leaves two stops, with green in
// red's place. Positions are compared exactly, so nearly equal ones stay separate stops.
void FillRender::FillInfo::insertColorRecord(float position, const ColorT<float>& color) {
    auto found = stopIndex.find(position);
    if (found != stopIndex.end()) {
        colors[found->second] = color;
        return;
    }
    // The index is taken before the colour is appended, when the size is still the slot the new
    // colour will get.
    stopIndex.emplace(position, colors.size());
    colors.push_back(color);
    positions.push_back(position);
}

// The three containers go together, since stopIndex holds indices into colors.
void FillRender::FillInfo::clearStops() {
    stopIndex.clear();
    colors.clear();
    positions.clear();
}

// Follows stopIndex, not the order of insertion, and packs four floats per colour: the third stop
// fills entries 8 to 11. Stops beyond kMaxStops are dropped, and the answer is the number written.
int FillRender::FillInfo::sortedStops(float sortedColors[kMaxStops * 4],
                                      float sortedPositions[kMaxStops]) const {
    int count = 0;
    for (const auto& [position, index] : stopIndex) {
        if (count == kMaxStops) break;
        const ColorT<float>& c = colors[index];
        sortedColors[count * 4] = c.r;
        sortedColors[count * 4 + 1] = c.g;
        sortedColors[count * 4 + 2] = c.b;
        sortedColors[count * 4 + 3] = c.a;
        sortedPositions[count] = position;
        ++count;
    }
    return count;
}

FillRender::FillRender(RenderPassOwner* layer) : mLayer(layer) {
    registerProgram(layer, kSolid);
    registerProgram(layer, kRectGradient);
}

// Needs the GL context current. A buffer name of 0 means that draw never created one.
FillRender::~FillRender() {
    if (mVertexBuffer != 0) Driver::GL()->glDeleteBuffers(1, &mVertexBuffer);
}

// Appends to vertices without clearing them, and divides by the size, so both sides must be above
// zero; draw sees to both.
void FillRender::BuildVertexBuffer(const Vec2i& size, const std::vector<RectT<float>>& rectangles,
                                   std::vector<float>& vertices) {
    const float w = static_cast<float>(size.x);
    const float h = static_cast<float>(size.y);
    for (const RectT<float>& r : rectangles) {
        // Each rectangle grows by one pixel on every side, so (10, 20, 30, 40) becomes (9, 19, 32,
        // 42). The shader receives the grown rectangle as well.
        const RectT<float> g(r.x - 1.0f, r.y - 1.0f, r.width + 2.0f, r.height + 2.0f);
        const float left = g.x / w;
        const float right = (g.x + g.width) / w;
        // Layer rows count downwards and GL coordinates upwards, hence the flip: y 19 in a height
        // of 100 gives 0.81.
        const float top = 1.0f - g.y / h;
        const float bottom = 1.0f - (g.y + g.height) / h;
        // Two triangles that share the right bottom and left top corners. All six vertices carry
        // the same rectangle, so interpolation leaves it constant across the fill.
        const float corners[6][2] = {{right, bottom}, {right, top},   {left, top},
                                     {left, top},     {left, bottom}, {right, bottom}};
        for (const auto& c : corners) {
            vertices.insert(vertices.end(), {2.0f * c[0] - 1.0f, 2.0f * c[1] - 1.0f, c[0], c[1],
                                             g.x, g.y, g.width, g.height});
        }
    }
}

bool FillRender::draw(const FillInfo& fill, const Vec2i& size,
                      const std::vector<RectT<float>>& rectangles) {
    std::shared_ptr<GLFrameBufferManager> destinations =
        mLayer ? mLayer->frameBufferManager() : nullptr;
    std::shared_ptr<GLShaderManager> shaders = mLayer ? mLayer->shaderManager() : nullptr;
    if (!destinations || !shaders) return false;
    // Comes before the test for an empty list, so that a draw without rectangles still sets up the
    // destination and counts as a success.
    destinations->useCurrentDestination(true);
    if (rectangles.empty() || size.x <= 0 || size.y <= 0) return true;

    mFillType = fill.type == kRectGradient ? kRectGradient : kSolid;
    if (!mProgram) {
        mProgram = shaders->getShader(key(mFillType));
        if (!mProgram) {
            registerProgram(mLayer, mFillType);
            mProgram = shaders->getShader(key(mFillType));
        }
        if (!mProgram) return false;
    }
    mProgram->buildShader();
    if (!mProgram->linked()) {
        // Logged once per object, although every later draw may fail in the same way.
        if (!mFailureLogged) ZELogError("Styler rectangle fill: program does not build");
        mFailureLogged = true;
        return false;
    }

    // Clearing keeps the vector's memory, so repeated draws of similar lists need no new
    // allocation.
    mVertices.clear();
    BuildVertexBuffer(size, rectangles, mVertices);
    OpenGLSuite* gl = Driver::GL();
    if (mVertexBuffer == 0) gl->glGenBuffers(1, &mVertexBuffer);
    gl->glBindBuffer(GL_ARRAY_BUFFER, mVertexBuffer);
    gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mVertices.size() * sizeof(float)),
                     mVertices.data(), GL_DYNAMIC_DRAW);
    mProgram->useProgram();
    // While a vertex buffer is bound, GL takes attribute pointers as byte offsets into it, so a
    // null base gives 0, 8 and 16. The buffer has to be bound before these calls.
    const char* base = nullptr;
    mProgram->setAttribute2fv(kPositionLocation, base, kStride);
    mProgram->setAttribute2fv(kUvLocation, base + 2 * sizeof(float), kStride);
    mProgram->setAttribute4fv(kRectLocation, base + 4 * sizeof(float), kStride);

    float colors[kMaxStops * 4];
    float positions[kMaxStops];
    const int stops = fill.sortedStops(colors, positions);
    // With no stops the arrays are uninitialised and are not sent; the shader gets the count of 0
    // through ufrag.
    if (stops > 0) {
        mProgram->setUniform4fv("ucolors", colors, stops);
        mProgram->setUniform1fv("ucolorStops", positions, stops);
    }
    const float w = static_cast<float>(size.x);
    const float h = static_cast<float>(size.y);
    // Sent as three vectors of three, so the second point begins in the middle of the second one.
    // Points are fractions of the view: (50, 25) in 200 x 100 becomes (0.25, 0.25). The radius is
    // passed as given.
    const float ufrag[9] = {fill.firstPoint.x / w,
                            fill.firstPoint.y / h,
                            1.0f,
                            0.0f,
                            fill.secondPoint.x / w,
                            fill.secondPoint.y / h,
                            fill.radius,
                            static_cast<float>(stops),
                            1.0f};
    mProgram->setUniform3fv("ufrag", ufrag, 3);
    mProgram->setUniform2f("viewSize", w, h);
    // Three rectangles make 144 floats, which is 18 vertices.
    gl->glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(mVertices.size() / kVertexFloats));
    // Attribute arrays and the buffer binding are context state; left on, they would reach into
    // whatever draws next.
    mProgram->disableVertexAttributeArray(kPositionLocation);
    mProgram->disableVertexAttributeArray(kUvLocation);
    mProgram->disableVertexAttributeArray(kRectLocation);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

}  // namespace Tolvane::Core
