/*
 * Turns the keyed parameters of one material into plain fields, and those fields into uniforms and
 * GLSL text. read() samples the fields; choices() then reduces them to the switches that select
 * program text, and the static text functions assemble that text from the kPieces table. submit()
 * sends the values to a program built from the same choices. piecesOf() and submit() test the same
 * switches, so that uniforms are set for the records the text declares, and a change to one needs
 * the same change in the other. The streams found by read() are kept for later reads of the same
 * group and index.
 */
#include "Render/Effects/ThreeD/Quick3DMaterialData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Render/Effects/ThreeD/Quick3DMaterialPieces.h"
#include "Render/Effects/ThreeD/Quick3DUniformName.h"
#include "Render/Foundation/Math/EulerT.h"
#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Math/QuaternionT.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/GPU/GLShader.h"

namespace Tolvane::Core {

namespace {

constexpr float kDirectionDegreesToRadians = 0.017453292f;
// The program's bounds of the physically based constants (the shading divides by roughness
// terms and a fully metallic surface loses its diffuse part).
constexpr float kMaxMetallic = 0.95f;
constexpr float kMinRoughness = 0.05f;

// Key numbers of material 1; material 2 adds kMaterialKeyStride.
enum Key : int {
    kUvMapping = Quick3DMaterialData::kFirstKey,
    kMaterialType = 154,
    kBaseColorType = 155,
    kBaseColor = 156,
    kMetallicType = 157,
    kMetallic = 158,
    kRoughnessType = 159,
    kRoughness = 160,
    kAmbient = 161,
    kShininess = 162,
    kDepthEnable = 170,
    kDepthType = 171,
    kCoordsType = 172,
    kCenter = 173,
    kDirectionX = 174,
    kStartDistance = 177,
    kEndDistance = 178,
    kColorCount = 179,
    kFirstColor = 180,
    kDepthIntensity = 196,
    kFresnelEnable = 199,
    kFresnelColor = 200,
    kFresnelScale = 201,
    kFresnelFactor = 202,
    kFresnelIntensity = 203,
};
// Tests the highest key only: 203 < 152 + 52 = 204. A key added above it must take its place here,
// and kKeyCount must grow with it.
static_assert(kFresnelIntensity < Quick3DMaterialData::kFirstKey + Quick3DMaterialData::kKeyCount,
              "every key of a material has its stream slot");

// Samples fields from the cached streams at one fixed time. It holds a reference to the stream
// vector, so it must not outlive or overlap a rebuild of that vector; read() creates it after the
// cache is settled. The typed methods take material 1's key numbers for either material, because
// the stride was already applied when the streams were looked up.
class Reader {
public:
    Reader(const std::vector<std::shared_ptr<KeyframeStream>>& streams, int64_t ms)
        : mStreams(streams), mMs(ms) {}

    std::shared_ptr<KeyframeStream> stream(int number) const {
        // The slot is the distance from the first key: the base colour, key 156, sits in slot 4.
        // Numbers outside the vector give null.
        const int i = number - Quick3DMaterialData::kFirstKey;
        if (i < 0 || i >= static_cast<int>(mStreams.size())) return nullptr;
        return mStreams[static_cast<size_t>(i)];
    }
    void menu(int number, int& field) const {
        KeyframeStream::LoadValueForTime(stream(number), mMs, field, true);
    }
    void integer(int number, int& field) const {
        KeyframeStream::LoadValueForTime(stream(number), mMs, field, false);
    }
    void number(int number, float& field, bool percent) const {
        KeyframeStream::LoadValueForTime(stream(number), mMs, field, percent);
    }
    void flag(int number, bool& field) const {
        KeyframeStream::LoadValueForTime(stream(number), mMs, field);
    }
    void color(int number, ColorT<float>& field) const {
        KeyframeStream::LoadValueForTime(stream(number), mMs, field);
    }
    void point(int number, Vec3T<float>& field) const {
        KeyframeStream::LoadValueForTime(stream(number), mMs, field);
    }

private:
    const std::vector<std::shared_ptr<KeyframeStream>>& mStreams;
    int64_t mMs;
};

}  // namespace

// Each field goes in as its own default, so a missing key leaves it unchanged. The switches are
// read first and decide which of the other keys are sampled; the fields of a part that is off keep
// their last values.
void Quick3DMaterialData::read(const std::shared_ptr<NamedGroupStream>& group, int64_t ms,
                               int index) {
    // Name lookups run only when the group or index changes. The group is compared by address and
    // is not owned, while the streams are held by shared pointers. A null group leaves every slot
    // null.
    if (group.get() != mStreamsGroup || index != mStreamsIndex || mStreams.empty()) {
        mStreamsGroup = group.get();
        mStreamsIndex = index;
        mStreams.assign(kKeyCount, nullptr);
        const int offset = index * kMaterialKeyStride;
        for (int i = 0; group && i < kKeyCount; ++i) {
            char key[32];
            // With index 1 and i 4 the number is 152 + 4 + 55 = 211, giving "ZE_Quick3D-0211".
            std::snprintf(key, sizeof key, "ZE_Quick3D-%04d", kFirstKey + i + offset);
            mStreams[static_cast<size_t>(i)] = group->getKeyframeStreamByMatchName(key);
        }
    }
    const Reader r(mStreams, ms);
    // Rebuilds the menu value from the stored kind, so that a missing type key keeps the lighting:
    // kind 2 gives log2(2) + 1 = 2, and a disabled material gives 0. The test for a positive kind
    // keeps log2 away from zero.
    int type = mEnabled ? (mKind > 0 ? static_cast<int>(std::log2(mKind)) + 1 : 0) : 0;
    r.menu(kMaterialType, type);
    mEnabled = type > 0;
    if (type <= 0) {
        mKind = 0;
    } else {
        // A lighting kind is a power of two; types beyond the table light nothing.
        mKind = type < 31 ? 1 << (type - 1) : 0;
        r.menu(kUvMapping, mUvMapping);
        r.menu(kBaseColorType, mBaseColorType);
        r.color(kBaseColor, mBaseColor);
        // Only the constants of the chosen lighting model are sampled; the base colour above
        // serves both models.
        if (mKind == 2) {
            r.menu(kMetallicType, mMetallicType);
            r.number(kMetallic, mMetallic, true);
            r.menu(kRoughnessType, mRoughnessType);
            r.number(kRoughness, mRoughness, true);
            r.number(kAmbient, mAo, true);
        } else if (mKind == 1) {
            r.number(kShininess, mShininess, false);
        }
    }
    // Fresnel and depth are read whatever the lighting type is, so a material with lighting off
    // can still have these layers.
    r.flag(kFresnelEnable, mFresnelEnable);
    if (mFresnelEnable) {
        r.color(kFresnelColor, mFresnelColor);
        r.number(kFresnelScale, mFresnelScale, true);
        r.number(kFresnelFactor, mFresnelFactor, true);
        r.number(kFresnelIntensity, mFresnelIntensity, true);
    }
    r.flag(kDepthEnable, mDepth.enable);
    // The remaining depth fields go stale here, which does no harm because submit() also stops
    // when depth is off.
    if (!mDepth.enable) return;
    // Unlike the member fields, the count starts from 0 on every read, so a missing count key
    // means no stops.
    int count = 0;
    r.integer(kColorCount, count);
    // Only stops 1..kMaxColorStops have parameters and the program's arrays hold that many.
    count = std::clamp(count, 0, kMaxColorStops);
    // The map holds indices into the colour list, so both must be cleared together.
    mDepth.stopIndex.clear();
    mDepth.colors.clear();
    for (int j = 0; j < count; ++j) {
        ColorT<float> color(0.0f, 0.0f, 0.0f, 0.0f);
        float position = 0.0f;
        // Colour and position keys alternate: stop 0 uses 180 and 181, and the last stop, 7, uses
        // 194 and 195, just below kDepthIntensity at 196.
        r.color(kFirstColor + 2 * j, color);
        r.number(kFirstColor + 1 + 2 * j, position, true);
        // A later stop at the same position overwrites the earlier colour, so fewer than count
        // stops may remain.
        insertColorRecord(position, color, &mDepth);
    }
    r.menu(kCoordsType, mDepth.coordType);
    r.point(kCenter, mDepth.origin);
    // The angles also start from zero on each read. Zero angles give the identity matrix and so
    // the direction (1, 0, 0), which is the field's default.
    float degrees[3] = {0.0f, 0.0f, 0.0f};
    for (int axis = 0; axis < 3; ++axis) r.number(kDirectionX + axis, degrees[axis], false);
    QuaternionT<float> rotation;
    rotation.setWithEuler(EulerT<float>(degrees[0] * kDirectionDegreesToRadians,
                                        degrees[1] * kDirectionDegreesToRadians,
                                        degrees[2] * kDirectionDegreesToRadians));
    Mat4T<float> m;
    m.setWithQuaternion(rotation);
    Vec3T<float> d(m.at(0, 0), m.at(1, 0), m.at(2, 0));
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Normalised here so that the program receives a unit vector; the fallback avoids a division
    // by zero.
    mDepth.direction = length > 0.0f ? Vec3T<float>(d.x / length, d.y / length, d.z / length)
                                     : Vec3T<float>(1.0f, 0.0f, 0.0f);
    r.number(kStartDistance, mDepth.nearDistance, false);
    r.number(kEndDistance, mDepth.farDistance, false);
    r.menu(kDepthType, mDepth.type);
    r.number(kDepthIntensity, mDepth.intensity, true);
}

void Quick3DMaterialData::insertColorRecord(float position, const ColorT<float>& color,
                                            DepthMaterial* depth) {
    // Colours stay in insertion order while the map sorts by position. Inserting 0.8 red, 0.2
    // blue, then 0.8 green leaves the colours green, blue and the map 0.2 to 1, 0.8 to 0.
    // Positions match only when exactly equal.
    if (depth == nullptr) return;
    auto it = depth->stopIndex.find(position);
    if (it != depth->stopIndex.end()) {
        depth->colors[static_cast<size_t>(it->second)] = color;
        return;
    }
    depth->stopIndex.emplace(position, static_cast<int>(depth->colors.size()));
    depth->colors.push_back(color);
}

// Copies just the fields that alter the program text. A new field of that sort must be added here,
// to the struct and to its operator==, or two materials that need different text would compare
// equal.
Quick3DMaterialChoices Quick3DMaterialData::choices() const {
    Quick3DMaterialChoices c;
    c.enabled = mEnabled;
    c.kind = mKind;
    c.uvMapping = mUvMapping;
    c.baseColorType = mBaseColorType;
    c.metallicType = mMetallicType;
    c.roughnessType = mRoughnessType;
    c.fresnel = mFresnelEnable;
    c.depth = mDepth.enable;
    return c;
}

// Sends the fields under names such as pbrMaterial0.baseColor. The prefixes and the index must
// match the variables that the GetUniformStr functions of the pieces declare.
void Quick3DMaterialData::submit(const std::shared_ptr<GLShader>& program, int index) const {
    if (!program) return;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%d.", index);
    Quick3DUniformName p;
    if (mEnabled && mKind == 2) {
        p.setPrefix("pbrMaterial", suffix);
        program->setUniform1i(p("baseColorType"), mBaseColorType);
        program->setUniform4f(p("baseColor"), mBaseColor);
        program->setUniform1i(p("metallicType"), mMetallicType);
        // Clamped on the way out only, so the field keeps the value as read: a metallic of 1 is
        // sent as 0.95, and below a roughness of 0 is sent as 0.05.
        program->setUniform1f(p("metallic"), std::clamp(mMetallic, 0.0f, kMaxMetallic));
        program->setUniform1i(p("roughnessType"), mRoughnessType);
        program->setUniform1f(p("roughness"), std::clamp(mRoughness, kMinRoughness, 1.0f));
        program->setUniform1i(p("aoType"), mAoType);
        program->setUniform1f(p("ao"), mAo);
    }
    if (mEnabled && mKind == 1) {
        p.setPrefix("phongMaterial", suffix);
        program->setUniform1i(p("baseColorType"), mBaseColorType);
        program->setUniform4f(p("baseColor"), mBaseColor);
        program->setUniform1f(p("shininess"), mShininess);
    }
    if (mFresnelEnable) {
        p.setPrefix("fresnelMaterial", suffix);
        program->setUniform4f(p("color"), mFresnelColor);
        program->setUniform1f(p("scale"), mFresnelScale);
        program->setUniform1f(p("factor"), mFresnelFactor);
        program->setUniform1f(p("intensity"), mFresnelIntensity);
    }
    if (!mDepth.enable) return;
    p.setPrefix("depthMaterial", suffix);
    // Flat arrays with four floats per colour: stop 2 fills colors[8] to colors[11] and stops[2].
    float colors[4 * kMaxColorStops];
    float stops[kMaxColorStops];
    int n = 0;
    // The map iterates by ascending position, so the program gets sorted stops whatever order the
    // keys had.
    for (const auto& [position, colorIndex] : mDepth.stopIndex) {
        // read() already limits the count, but mDepth is public and insertColorRecord() has no
        // limit, so this guards the fixed arrays.
        if (n == kMaxColorStops) break;
        const ColorT<float>& c = mDepth.colors[static_cast<size_t>(colorIndex)];
        colors[4 * n] = c.r;
        colors[4 * n + 1] = c.g;
        colors[4 * n + 2] = c.b;
        colors[4 * n + 3] = c.a;
        stops[n] = position;
        ++n;
    }
    // With no stops the arrays are not sent, but numColors still goes out as 0, replacing any
    // count set earlier.
    if (n > 0) {
        program->setUniform4fv(p("colors"), colors, n);
        program->setUniform1fv(p("colorStops"), stops, n);
    }
    program->setUniform1i(p("numColors"), n);
    program->setUniform1i(p("coordType"), mDepth.coordType);
    program->setUniform3f(p("origin"), mDepth.origin);
    program->setUniform3f(p("direction"), mDepth.direction);
    program->setUniform1f(p("near"), mDepth.nearDistance);
    program->setUniform1f(p("far"), mDepth.farDistance);
    program->setUniform1f(p("intensity"), mDepth.intensity);
    program->setUniform1i(p("type"), mDepth.type);
}

namespace {

// The texts of one material piece and the line that applies it in materialRender.
struct PieceTexts {
    std::string (*define)();
    // The uniform and main texts depend on the material index; the other three do not, which is
    // what lets two materials share them.
    std::string (*uniform)(int);
    std::string (*declare)();
    std::string (*func)();
    std::string (*main)(const Quick3DMaterialChoices&, int);
    // The name of a GLSL piece, not its text; GetMainFunc looks it up for each material.
    const char* line;
};

// Builds a table row from any class that has the five static functions. The initialisers must
// follow the field order of PieceTexts.
template <class T>
constexpr PieceTexts TextsOf(const char* line) {
    return {&T::GetDefineStr, &T::GetUniformStr, &T::GetFuncDeclareStr,
            &T::GetFuncStr,   &T::GetMainFunc,   line};
}

// The values index kPieces, so the enumerators and the table rows must stay in the same order.
enum Piece { kPhong, kPbr, kDepth, kFresnel };
constexpr PieceTexts kPieces[] = {
    TextsOf<Quick3DBlinnPhongShader>("material-phong"),
    TextsOf<Quick3DPBRShader>("material-pbr"),
    TextsOf<Quick3DDepthShader>("material-depth"),
    TextsOf<Quick3DFresnelShader>("material-fresnel"),
};

// The pieces a material uses, in the order they are written.
std::vector<Piece> piecesOf(const Quick3DMaterialChoices& m) {
    // The order is also the order in which materialRender applies the layers: lighting, then
    // depth, then fresnel. The kind admits one lighting piece at most, and depth and fresnel do
    // not need the material to be enabled.
    std::vector<Piece> pieces;
    if (m.enabled && m.kind == 1) pieces.push_back(kPhong);
    if (m.enabled && m.kind == 2) pieces.push_back(kPbr);
    if (m.depth) pieces.push_back(kDepth);
    if (m.fresnel) pieces.push_back(kFresnel);
    return pieces;
}

// Each piece used by any material once, in the order first needed.
std::vector<Piece> sharedPieces(const Quick3DMaterialChoices* materials, int count) {
    // Phong with fresnel followed by physically based with depth and fresnel gives phong, fresnel,
    // pbr, depth. Dropping repeats is necessary because GLSL rejects a struct or function defined
    // twice.
    std::vector<Piece> pieces;
    for (int i = 0; i < count; ++i) {
        for (Piece piece : piecesOf(materials[i])) {
            if (std::find(pieces.begin(), pieces.end(), piece) == pieces.end()) {
                pieces.push_back(piece);
            }
        }
    }
    return pieces;
}

}  // namespace

std::string Quick3DMaterialData::GetDefineStr(const Quick3DMaterialChoices* materials, int count) {
    std::string text;
    for (Piece piece : sharedPieces(materials, count)) text += kPieces[piece].define();
    return text;
}

std::string Quick3DMaterialData::GetFuncDeclareStr(const Quick3DMaterialChoices* materials,
                                                   int count) {
    std::string text;
    for (Piece piece : sharedPieces(materials, count)) text += kPieces[piece].declare();
    return text;
}

std::string Quick3DMaterialData::GetFuncStr(const Quick3DMaterialChoices* materials, int count) {
    std::string text;
    for (Piece piece : sharedPieces(materials, count)) text += kPieces[piece].func();
    return text;
}

// Goes through the materials one by one instead of using sharedPieces(), since each needs its own
// variable: two physically based materials get pbrMaterial0 and pbrMaterial1.
std::string Quick3DMaterialData::GetUniformStr(const Quick3DMaterialChoices* materials, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        for (Piece piece : piecesOf(materials[i])) text += kPieces[piece].uniform(i);
    }
    return text;
}

// Writes the piece functions of every material first, then for each material a head, one line per
// piece and a tail. GLSL needs a function declared before it is called, so the first loop has to
// come before the second.
std::string Quick3DMaterialData::GetMainFunc(const Quick3DMaterialChoices* materials, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        for (Piece piece : piecesOf(materials[i])) text += kPieces[piece].main(materials[i], i);
    }
    for (int j = 0; j < count; ++j) {
        text += Quick3DMaterialPiece("material-head", j);
        for (Piece piece : piecesOf(materials[j])) {
            text += Quick3DMaterialPiece(kPieces[piece].line, j);
        }
        text += Quick3DMaterialPiece("material-tail", j);
    }
    return text;
}

// The names are GLSL functions that mapSource() calls, so they must match the program's text. A
// negative mapping cast to unsigned becomes a large number and falls to the default.
const char* Quick3DMaterialData::IndexToUVMappingName(unsigned index) {
    switch (index) {
        case 1:
            return "boxMapping";
        case 2:
            return "sphereMapping";
        case 3:
            return "frontMapping";
        default:
            return "biplanar";
    }
}

}  // namespace Tolvane::Core
