/*
 * Carries one projected picture and its placement to the scene program, in one of four numbered
 * slots. read stores the layer, its size and its placement; the texture must then be assigned from
 * outside before submit, which binds it, sends the record and lets the texture go.
 */
#include "Render/Effects/ThreeD/Quick3DMapLayerData.h"

#include <algorithm>
#include <array>

#include "Render/GPU/GLShader.h"
#include "Render/Tree/Layers/RenderAVLayer.h"

namespace Tolvane::Core {

namespace {

// "map[i]" / "mapData[i].suffix" without building strings per frame.
constexpr const char* kMapNames[Quick3DMapLayerData::kCount] = {"map[0]", "map[1]", "map[2]",
                                                                "map[3]"};
constexpr const char* kFields[] = {".index", ".t_flip", ".size", ".scale", ".offset", ".edg_type"};
// The order must follow kFields, since FieldName pairs them by position.
enum Field { kIndex, kFlip, kSize, kScale, kOffset, kEdge, kFieldCount };

const std::string& FieldName(int map, int field) {
    static const auto names = [] {
        std::array<std::array<std::string, kFieldCount>, Quick3DMapLayerData::kCount> n;
        for (int m = 0; m < Quick3DMapLayerData::kCount; ++m) {
            for (int f = 0; f < kFieldCount; ++f) {
                n[m][f] = "mapData[" + std::to_string(m) + "]" + kFields[f];
            }
        }
        return n;
    }();
    return names[static_cast<size_t>(map)][static_cast<size_t>(field)];
}

}  // namespace

// Menu values count from 1 while the array counts from 0, so 3 gives "mapData[2]".
std::string Quick3DMapLayerData::IndexToMapLayerName(int value) {
    if (value >= 2 && value <= 4) return "mapData[" + std::to_string(value - 1) + "]";
    return "mapData[0]";
}

// A null layer stores a size of 0, which is what makes empty() true.
void Quick3DMapLayerData::read(const Parm& parm) {
    layer = parm.layer;
    size = layer != nullptr ? Vec2T<float>(static_cast<float>(layer->width(false)),
                                           static_cast<float>(layer->height(false)))
                            : Vec2T<float>(0.0f, 0.0f);
    edgeType = static_cast<float>(static_cast<uint32_t>(parm.mode));
    offset = Vec2T<float>(parm.offsetX, parm.offsetY);
    scale = Vec2T<float>(parm.scaleX, parm.scaleY);
}

// An index outside the four slots returns before anything is set, and the texture is then kept.
void Quick3DMapLayerData::submit(GLShader& program, int index, int unit) {
    if (index < 0 || index >= kCount) return;
    const bool present = !empty() && texture != nullptr;
    program.setUniformTexture(kMapNames[index], GL_TEXTURE_2D, present ? texture->id : 0, unit);
    program.setUniform1i(FieldName(index, kIndex), index);
    float flip = 0.0f;
    // The sign tells the program which way up the picture is, and 0 marks an empty record. A
    // record with a size but no texture still sends 1.
    if (!empty()) flip = texture != nullptr && texture->upsideDown ? -1.0f : 1.0f;
    program.setUniform1f(FieldName(index, kFlip), flip);
    program.setUniform2f(FieldName(index, kSize), size);
    // Zero and negative scales are both raised to 0.01.
    program.setUniform2f(FieldName(index, kScale), std::max(scale.x, kMinScale),
                         std::max(scale.y, kMinScale));
    program.setUniform2f(FieldName(index, kOffset), offset);
    program.setUniform1f(FieldName(index, kEdge), edgeType);
    texture.reset();
}

// The size stays, so empty() still reflects the last read.
void Quick3DMapLayerData::unprepare() {
    texture.reset();
    layer = nullptr;
}

}  // namespace Tolvane::Core
