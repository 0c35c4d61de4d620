// Finite but huge sizes (1e19, 1e30, 3.4e38 and -1e30: inside the float range, so the parameter
// table passes them on) in every effect that builds kernels or programs from a size: each draws,
// every program it compiles builds and holds no "nan" or "inf", and the picture is that of the
// largest size the effect draws (kMaxEffectSize) or, for -1e30, of the smallest.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "Render/Effects/Common/EffectSizeLimit.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/GPU/Driver.h"
#include "Render/Tree/RenderEffect.h"
#include "Render/Tree/RenderEffectManager.h"
#include "support/EffectTestSupport.h"
#include "support/TextCount.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

// Every shader text handed to the GL while the recorder lives.
std::vector<std::string> gSources;
decltype(&::glShaderSource) gRealShaderSource = nullptr;

void GL_APIENTRY recordShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings,
                                    const GLint* lengths) {
    std::string text;
    for (GLsizei i = 0; i < count; ++i) {
        if (lengths != nullptr && lengths[i] >= 0) {
            text.append(strings[i], static_cast<size_t>(lengths[i]));
        } else {
            text += strings[i];
        }
    }
    gSources.push_back(std::move(text));
    gRealShaderSource(shader, count, strings, lengths);
}

class ShaderSourceRecorder {
public:
    ShaderSourceRecorder() {
        gSources.clear();
        gRealShaderSource = Driver::GL()->glShaderSource;
        Driver::GL()->glShaderSource = recordShaderSource;
    }
    ~ShaderSourceRecorder() { Driver::GL()->glShaderSource = gRealShaderSource; }
    ShaderSourceRecorder(const ShaderSourceRecorder&) = delete;
    ShaderSourceRecorder& operator=(const ShaderSourceRecorder&) = delete;
};

// An effect and the keys of the sizes it builds from. An integer size holds a value beyond the
// integer range to its default (the parameter table's rule), with the table's log line.
struct SizedEffect {
    const char* matchName;
    std::vector<const char*> keys;
    bool integer = false;
    // Other parameters set for every draw, so that the effect draws at all.
    std::vector<std::pair<const char*, double>> others = {};
};

const SizedEffect kEffects[] = {
    {"ZE_Gaussian_Blur", {"ZE_Gaussian_Blur-0001"}},
    {"ADBE Fast Blur", {"ADBE Fast Blur-0001"}},
    {"ADBE Box Blur2", {"ADBE Box Blur2-0001"}},
    {"ZE_Fast_Blur", {"ZE_Fast_Blur-0002"}, true},
    {"ZE_Neon", {"ZE_Neon-0030", "ZE_Neon-0025", "ZE_Neon-0005", "ZE_Neon-0004", "ZE_Neon-0003"}},
    {"ZE_3D_Bevel", {"ZE_3D_Bevel-0006", "ZE_3D_Bevel-0003", "ZE_3D_Bevel-0002"}},
    {"ZE_3D_Neon", {"ZE_3D_Neon-0004", "ZE_3D_Neon-0008", "ZE_3D_Neon-0002"}},
    {"ZE_Chroma_Key", {"ZE_Chroma_Key-0006", "ZE_Chroma_Key-0005"}},
};

constexpr int kSide = 32;

// An opaque orange square over transparency, for every effect to work on.
std::shared_ptr<GLTexture> square() {
    return MakePicture(
        kSide, kSide,
        [](int x, int y) {
            return x >= 8 && x < 24 && y >= 8 && y < 24 ? Rgba8{230, 120, 30, 255}
                                                        : Rgba8{0, 0, 0, 0};
        },
        false, true);
}

struct Drawn {
    DrawnPicture picture;
    std::string log;
};

// The effect drawn with one size set to value (its other parameters at their defaults); null
// leaves every parameter at its default.
Drawn draw(const SizedEffect& sized, const char* key, const double* value) {
    GLTestTree tree(kSide, kSide);
    std::unique_ptr<RenderEffect> effect(RenderEffectManager::createEffect(sized.matchName, &tree));
    Drawn out;
    if (!effect) return out;
    auto set = [&](const char* name, double number) {
        effect->streamGroup()->getKeyframeStreamByMatchName(name)->setDefaultValue(
            PropertyValue(number, PropertyValue::kNumber));
    };
    for (const auto& [name, number] : sized.others) set(name, number);
    if (value != nullptr) set(key, *value);
    out.log =
        CapturedStdout([&] { out.picture = RunEffect(tree, *effect, square(), kSide, kSide); });
    return out;
}

// The effect drawn with one size set to value, the programs it compiled recorded: it drew, and
// every program built and holds numbers only.
Drawn drawHuge(const SizedEffect& sized, const char* key, double value) {
    static const std::regex notANumber("(^|[^A-Za-z0-9_])(nan|inf)([^A-Za-z0-9_]|$)",
                                       std::regex::icase);
    ShaderSourceRecorder recorder;
    Drawn huge = draw(sized, key, &value);
    EXPECT_TRUE(huge.picture.drawn) << huge.log;
    EXPECT_EQ(huge.log.find("does not build"), std::string::npos) << huge.log;
    for (const std::string& source : gSources) {
        EXPECT_FALSE(std::regex_search(source, notANumber)) << source;
    }
    return huge;
}

}  // namespace

TEST_F(GLTest, HugeSizesDrawAsTheLargestSize) {
    for (const SizedEffect& sized : kEffects) {
        for (const char* key : sized.keys) {
            const double high = kMaxEffectSize;
            const double low = -kMaxEffectSize;
            const Drawn largest = draw(sized, key, sized.integer ? nullptr : &high);
            const Drawn smallest = draw(sized, key, sized.integer ? nullptr : &low);
            for (double value : {1e19, 1e30, 3.4e38, -1e30}) {
                SCOPED_TRACE(testing::Message() << sized.matchName << " " << key << " " << value);
                const Drawn huge = drawHuge(sized, key, value);
                if (!huge.picture.drawn) continue;
                // One line says what was drawn instead (a size below a parameter's own least
                // value is held there by the parameter table without one).
                const char* held = sized.integer ? "cannot be drawn" : "is drawn as";
                const size_t lines = CountOccurrences(huge.log, held);
                if (value > 0) {
                    EXPECT_EQ(lines, 1u) << huge.log;
                } else {
                    EXPECT_LE(lines, 1u) << huge.log;
                }
                const Drawn& bound = value > 0 ? largest : smallest;
                ASSERT_TRUE(bound.picture.drawn) << bound.log;
                EXPECT_TRUE(PixelsNear(huge.picture.pixels, bound.picture.pixels, 0));
            }
        }
    }
}

// Effects whose blur kernels follow a size through other numbers (the glass's blur and 3D size,
// the image wipe's blur): they draw with every program built and holding numbers only.
TEST_F(GLTest, HugeSizesBuildEveryProgram) {
    const SizedEffect effects[] = {
        {"ZE_Glass", {"ZE_Glass-0014", "ZE_Glass-0020"}},
        {"CC Image Wipe", {"CC Image Wipe-0004"}, false, {{"CC Image Wipe-0001", 50.0}}},
    };
    for (const SizedEffect& sized : effects) {
        for (const char* key : sized.keys) {
            for (double value : {1e19, 1e30, 3.4e38, -1e30}) {
                SCOPED_TRACE(testing::Message() << sized.matchName << " " << key << " " << value);
                drawHuge(sized, key, value);
            }
        }
    }
}
