// One of the Quick3D scene's two materials: a lighting model (Blinn-Phong or physically based)
// whose base colour, metalness and roughness come from constants or from one of the four texture
// map layers, optionally followed by a depth gradient layer and a fresnel rim layer.
//
// read() samples the material's parameters from the effect's group at a time; choices() gives
// what shapes the scene program's text (the lighting kind, the value sources, the mapping and
// the two layer switches); submit() writes the values into a built scene program. Colours,
// amounts and distances travel as uniforms only, so animating them never rebuilds the program.
//
// The static text functions write the program pieces for an array of materials' choices: records,
// uniforms, declarations, shared functions (each piece's shared text once) and the per-material
// render functions ending with materialRender0 and materialRender1.
//
// Drawing thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Vec3T.h"

namespace Tolvane::Core {

class KeyframeStream;

class GLShader;
class NamedGroupStream;

// What of a material shapes the scene program's text.
struct Quick3DMaterialChoices {
    bool enabled = true;
    // 1 Blinn-Phong, 2 physically based, 0 none; other values light nothing.
    int kind = 1;
    // 1 box, 2 sphere, 3 front, any other value biplanar.
    int uvMapping = 0;
    // 0 the constant, 1..4 texture map layer 1..4.
    int baseColorType = 0;
    int metallicType = 0;
    int roughnessType = 0;
    bool fresnel = false;
    bool depth = false;

    bool operator==(const Quick3DMaterialChoices& o) const {
        return enabled == o.enabled && kind == o.kind && uvMapping == o.uvMapping &&
               baseColorType == o.baseColorType && metallicType == o.metallicType &&
               roughnessType == o.roughnessType && fresnel == o.fresnel && depth == o.depth;
    }
    bool operator!=(const Quick3DMaterialChoices& o) const { return !(*this == o); }
};

class Quick3DMaterialData {
public:
    // Stops of the depth gradient that reach the program (its arrays hold this many).
    static constexpr int kMaxColorStops = 8;
    // Key number of material 2's parameter = material 1's + this.
    static constexpr int kMaterialKeyStride = 55;

    struct DepthMaterial {
        bool enable = false;
        // 0 world position, 1 the hit model's local position.
        int coordType = 0;
        // Each stop position once, to the index of its colour in the lists.
        std::map<float, int> stopIndex;
        std::vector<ColorT<float>> colors;
        Vec3T<float> origin{0.0f, 0.0f, 0.0f};
        Vec3T<float> direction{1.0f, 0.0f, 0.0f};
        float nearDistance = 0.0f;
        float farDistance = 100.0f;
        float intensity = 1.0f;
        // 0 linear along the direction, 1 spherical around the origin, 2 around the eye.
        int type = 0;
    };

    // Loads material index (0 or 1) at ms from the effect's group; a key the group lacks keeps
    // the value.
    void read(const std::shared_ptr<NamedGroupStream>& group, int64_t ms, int index);
    // Sets the uniforms of material index into the program (nothing when it is null).
    void submit(const std::shared_ptr<GLShader>& program, int index) const;
    // Adds a gradient stop, or replaces the colour of a stop already at that position.
    static void insertColorRecord(float position, const ColorT<float>& color, DepthMaterial* depth);

    Quick3DMaterialChoices choices() const;

    // Program text over count materials' choices.
    static std::string GetDefineStr(const Quick3DMaterialChoices* materials, int count);
    static std::string GetUniformStr(const Quick3DMaterialChoices* materials, int count);
    static std::string GetFuncDeclareStr(const Quick3DMaterialChoices* materials, int count);
    static std::string GetFuncStr(const Quick3DMaterialChoices* materials, int count);
    static std::string GetMainFunc(const Quick3DMaterialChoices* materials, int count);
    static const char* IndexToUVMappingName(unsigned index);

    // The values, public so that the effect and tests can see them.
    bool mEnabled = true;
    int mKind = 1;
    int mUvMapping = 0;
    int mBaseColorType = 0;
    ColorT<float> mBaseColor{1.0f, 1.0f, 1.0f, 1.0f};
    int mMetallicType = 0;
    float mMetallic = 0.0f;
    int mRoughnessType = 0;
    float mRoughness = 0.0f;
    int mAoType = 0;
    float mAo = 1.0f;
    float mShininess = 3.0f;
    bool mFresnelEnable = false;
    ColorT<float> mFresnelColor{1.0f, 1.0f, 1.0f, 1.0f};
    float mFresnelScale = 1.0f;
    float mFresnelFactor = 1.0f;
    float mFresnelIntensity = 2.0f;
    DepthMaterial mDepth;

    // The material's streams by key number from its first key, found by name once per group
    // (the reads of every frame then take no name lookups).
    static constexpr int kFirstKey = 152;
    static constexpr int kKeyCount = 52;
    std::vector<std::shared_ptr<KeyframeStream>> mStreams;
    const NamedGroupStream* mStreamsGroup = nullptr;
    int mStreamsIndex = -1;
};

}  // namespace Tolvane::Core
