// Every effect of the registry drawn from a template whose parameters all hold one hostile value:
// numbers beyond the float range, 0, -1 and 1e9 (counts and sizes), and a string, an array, an
// object or null where a number belongs. Each frame must end with a picture, and no texture,
// renderbuffer or buffer the effect asks the GL for may exceed the picture limits (16384 pixels
// a side, 8192 x 8192 in all; a buffer no larger than such a picture): a larger request is not
// passed on to the driver and fails the test, and the process's peak memory stays bounded. One
// test per value kind, so that ctest spreads them; each draws a 32 x 32 template per match name
// on one GL context.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/Properties/BaseStream.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLHeaders.h"
#include "Render/Tree/EffectMatchNames.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/RenderEffect.h"
#include "Render/Tree/RenderEffectManager.h"
#include "support/CodecScratch.h"
#include "support/EffectTestSupport.h"
#include "support/LayerTestTree.h"
#include "support/PngPicture.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

constexpr int kSide = 32;

struct HostileValue {
    const char* name;
    // The JSON in place of each number.
    const char* json;
    // A number: vectors and colours get it in every component. Anything else stands for the
    // whole value of every parameter.
    bool number;
};

const HostileValue kHostileValues[] = {
    {"BeyondFloat", "1e308", true},
    {"BelowFloat", "-1e308", true},
    {"Zero", "0", true},
    {"MinusOne", "-1", true},
    {"Billion", "1e9", true},
    {"String", "\"hostile\"", false},
    {"Array", "[1,2,3,4]", false},
    {"Object", "{\"v\":1}", false},
    {"Null", "null", false},
};

// The most memory the process may have held at once after a draw: the GL pictures within the
// limits, the driver and the test itself, with room for a sanitizer's shadow memory.
constexpr long kMaxResidentKilobytes = 4L * 1024 * 1024;

long peakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Names the value in test listings.
void PrintTo(const HostileValue& value, std::ostream* out) { *out << value.name; }

// The largest GL allocation asked for while drawing, and whether one was beyond the limits.
struct GLRequests {
    int64_t largestSide = 0;
    int64_t largestPixels = 0;
    int64_t largestBuffer = 0;
    bool refused = false;
};
GLRequests gRequests;

constexpr int64_t kMaxBufferBytes = WorkLimits::kPictureLimit.maxPixels * 4;

// Notes a picture of w x h (x depth) and answers whether it may be made.
bool allowPicture(int64_t width, int64_t height, int64_t depth = 1) {
    const int64_t pixels = width * height * depth;
    gRequests.largestSide = std::max({gRequests.largestSide, width, height});
    gRequests.largestPixels = std::max(gRequests.largestPixels, pixels);
    const bool fits = width <= WorkLimits::kPictureLimit.maxSide &&
                      height <= WorkLimits::kPictureLimit.maxSide &&
                      pixels <= WorkLimits::kPictureLimit.maxPixels;
    if (!fits) gRequests.refused = true;
    return fits;
}

// The driver's entries while a test runs; the recorders below call them for requests within
// the limits.
struct RealEntries {
    decltype(&::glTexImage2D) texImage2D = nullptr;
    decltype(&::glTexStorage2D) texStorage2D = nullptr;
    decltype(&::glTexImage3D) texImage3D = nullptr;
    decltype(&::glTexStorage3D) texStorage3D = nullptr;
    decltype(&::glRenderbufferStorage) renderbufferStorage = nullptr;
    decltype(&::glRenderbufferStorageMultisample) renderbufferStorageMultisample = nullptr;
    decltype(&::glBufferData) bufferData = nullptr;
};
RealEntries gReal;

void GL_APIENTRY recordTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                                  GLsizei height, GLint border, GLenum format, GLenum type,
                                  const void* pixels) {
    if (!allowPicture(width, height)) return;
    gReal.texImage2D(target, level, internalformat, width, height, border, format, type, pixels);
}

void GL_APIENTRY recordTexStorage2D(GLenum target, GLsizei levels, GLenum internalformat,
                                    GLsizei width, GLsizei height) {
    if (!allowPicture(width, height)) return;
    gReal.texStorage2D(target, levels, internalformat, width, height);
}

void GL_APIENTRY recordTexImage3D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                                  GLsizei height, GLsizei depth, GLint border, GLenum format,
                                  GLenum type, const void* pixels) {
    if (!allowPicture(width, height, depth)) return;
    gReal.texImage3D(target, level, internalformat, width, height, depth, border, format, type,
                     pixels);
}

void GL_APIENTRY recordTexStorage3D(GLenum target, GLsizei levels, GLenum internalformat,
                                    GLsizei width, GLsizei height, GLsizei depth) {
    if (!allowPicture(width, height, depth)) return;
    gReal.texStorage3D(target, levels, internalformat, width, height, depth);
}

void GL_APIENTRY recordRenderbufferStorage(GLenum target, GLenum internalformat, GLsizei width,
                                           GLsizei height) {
    if (!allowPicture(width, height)) return;
    gReal.renderbufferStorage(target, internalformat, width, height);
}

void GL_APIENTRY recordRenderbufferStorageMultisample(GLenum target, GLsizei samples,
                                                      GLenum internalformat, GLsizei width,
                                                      GLsizei height) {
    if (!allowPicture(width, height)) return;
    gReal.renderbufferStorageMultisample(target, samples, internalformat, width, height);
}

void GL_APIENTRY recordBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    gRequests.largestBuffer = std::max<int64_t>(gRequests.largestBuffer, size);
    if (size > kMaxBufferBytes) {
        gRequests.refused = true;
        return;
    }
    gReal.bufferData(target, size, data, usage);
}

// Swaps the recorders into the driver's table for its lifetime.
class GLRequestRecorder {
public:
    GLRequestRecorder() {
        OpenGLSuite* gl = Driver::GL();
        gReal = {gl->glTexImage2D,          gl->glTexStorage2D,
                 gl->glTexImage3D,          gl->glTexStorage3D,
                 gl->glRenderbufferStorage, gl->glRenderbufferStorageMultisample,
                 gl->glBufferData};
        gl->glTexImage2D = recordTexImage2D;
        if (gReal.texStorage2D) gl->glTexStorage2D = recordTexStorage2D;
        if (gReal.texImage3D) gl->glTexImage3D = recordTexImage3D;
        if (gReal.texStorage3D) gl->glTexStorage3D = recordTexStorage3D;
        gl->glRenderbufferStorage = recordRenderbufferStorage;
        if (gReal.renderbufferStorageMultisample) {
            gl->glRenderbufferStorageMultisample = recordRenderbufferStorageMultisample;
        }
        gl->glBufferData = recordBufferData;
    }
    ~GLRequestRecorder() {
        OpenGLSuite* gl = Driver::GL();
        gl->glTexImage2D = gReal.texImage2D;
        gl->glTexStorage2D = gReal.texStorage2D;
        gl->glTexImage3D = gReal.texImage3D;
        gl->glTexStorage3D = gReal.texStorage3D;
        gl->glRenderbufferStorage = gReal.renderbufferStorage;
        gl->glRenderbufferStorageMultisample = gReal.renderbufferStorageMultisample;
        gl->glBufferData = gReal.bufferData;
    }
    GLRequestRecorder(const GLRequestRecorder&) = delete;
    GLRequestRecorder& operator=(const GLRequestRecorder&) = delete;
};

// The value a parameter of PropertyValue code `type` reads in the template.
std::string valueFor(int type, const HostileValue& value) {
    if (!value.number) return value.json;
    const std::string n = value.json;
    switch (type) {
        case PropertyValue::kSpatial3D:
        case PropertyValue::kVector3D:
            return "[" + n + "," + n + "," + n + "]";
        case PropertyValue::kSpatial2D:
        case PropertyValue::kVector2D:
            return "[" + n + "," + n + "]";
        case PropertyValue::kColor:
            return "[" + n + "," + n + "," + n + "," + n + "]";
        default:
            return n;
    }
}

// The template's entries ("gs") for every parameter of the group and of its nested groups, each
// holding the value. Layer ids are read from numbers in the template (code 9).
std::string streamsJson(const NamedGroupStream& group, const HostileValue& value) {
    std::string out = "[";
    std::set<const BaseStream*> seen;
    for (const std::shared_ptr<BaseStream>& member : group.streams()) {
        if (!member || !seen.insert(member.get()).second) continue;
        std::string entry;
        if (member->streamType() == BaseStream::kKeyframeStream) {
            const int type = std::static_pointer_cast<KeyframeStream>(member)->valueType();
            const int written = type == PropertyValue::kString ? PropertyValue::kLayerId : type;
            entry = R"({"m":")" + member->matchName() + R"(","g":0,"t":)" +
                    std::to_string(written) + R"(,"v":)" + valueFor(type, value) + "}";
        } else if (member->streamType() == BaseStream::kNamedGroup) {
            entry = R"({"m":")" + member->matchName() + R"(","g":1,"gs":)" +
                    streamsJson(static_cast<const NamedGroupStream&>(*member), value) + "}";
        } else {
            continue;
        }
        if (out.size() > 1) out += ",";
        out += entry;
    }
    return out + "]";
}

// A 32 x 32 template showing a 24 x 24 picture in its middle, with the effect on the layer.
std::string templateJson(const std::string& matchName, const std::string& streams) {
    return R"({"type":1,"main":"main","fps":25,"duration":25,"size":[32,32],"bg":"#00000000",)"
           R"("assets":[{"key":"pic","type":1,"name":"pic.png","size":[24,24]}],)"
           R"("comps":[{"name":"main","id":1,"fps":25,"duration":25,"size":[32,32],)"
           R"("layers":[{"l":0,"f":5,"a":1,"r":[0,0,1],"s":"pic","ss":{"m":"ADBE AV Layer",)"
           R"("g":1,"gs":[{"m":"ADBE Transform Group","g":1,"gs":[)"
           R"({"m":"ADBE Anchor Point","g":0,"t":1,"v":[12,12,0]},)"
           R"({"m":"ADBE Position","g":0,"t":1,"v":[16,16,0]}]},)"
           R"({"m":"ADBE Effect Parade","g":2,"gs":[{"m":")" +
           matchName + R"(","g":1,"i":0,"s":[32,32],"gs":)" + streams + "}]}]}}]}]}";
}

// A picture with colour, a ramp and a half-transparent band, for effects to work on.
std::vector<uint8_t> layerPicture() {
    std::vector<uint8_t> rgba(24 * 24 * 4);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * 24 + x) * 4];
            p[0] = static_cast<uint8_t>(x * 10);
            p[1] = static_cast<uint8_t>(y * 10);
            p[2] = x < 12 ? 200 : 40;
            p[3] = (y >= 10 && y < 14) ? 128 : 255;
        }
    }
    return rgba;
}

class HostileValueTest : public GLTest, public ::testing::WithParamInterface<HostileValue> {};

TEST_P(HostileValueTest, EveryEffectEndsItsFrameWithAPicture) {
    const HostileValue& value = GetParam();
    CodecScratch files;
    std::error_code error;
    std::filesystem::create_directories(files.path("t/assets"), error);
    ASSERT_TRUE(writePngPicture(files.path("t/assets/pic.png"), 24, 24, layerPicture()));

    // The parameters of each effect, as a fresh effect files them.
    LayerTestTree scratch(kSide, kSide);
    RenderAVLayer* layer = scratch.add(new RenderAVLayer(&scratch.root()));
    GLRequestRecorder recorder;
    for (const std::string& name : EffectMatchNames()) {
        SCOPED_TRACE(name);
        std::unique_ptr<RenderEffect> effect(RenderEffectManager::createEffect(name, layer));
        ASSERT_NE(effect, nullptr);
        const std::string streams = streamsJson(*effect->streamGroup(), value);
        effect.reset();
        files.write("t/ze.json", templateJson(name, streams));

        gRequests = GLRequests();
        const DrawnPicture picture = DrawTemplateFrame(files.path("t"), mGL->context());
        EXPECT_TRUE(picture.drawn);
        EXPECT_EQ(picture.width, kSide);
        EXPECT_EQ(picture.height, kSide);
        EXPECT_FALSE(gRequests.refused)
            << "largest picture asked for: " << gRequests.largestSide << " a side, "
            << gRequests.largestPixels << " pixels; largest buffer " << gRequests.largestBuffer
            << " bytes";
        EXPECT_LE(peakResidentKilobytes(), kMaxResidentKilobytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, HostileValueTest, ::testing::ValuesIn(kHostileValues),
                         [](const ::testing::TestParamInfo<HostileValue>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
