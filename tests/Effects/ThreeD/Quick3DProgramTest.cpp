// The Quick3D scene program's text, its rebuild rule and the materials' and lights' values,
// without GL; then on an OpenGL ES 3 context: a covering set of choices compiles and links, the
// uniforms the materials and lights write read back as worked out by hand, and a lone sphere
// draws with the silhouette its projection gives.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "Render/Effects/ThreeD/Quick3DCompLights.h"
#include "Render/Effects/ThreeD/Quick3DMaterialData.h"
#include "Render/Effects/ThreeD/Quick3DSceneShader.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLShader.h"
#include "Render/GPU/OpenGLSuite.h"
#include "Render/Tree/Layers/RenderLightLayer.h"
#include "support/GLTestContext.h"
#include "support/LayerTestTree.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// True when the part occurs exactly once.
bool once(const std::string& text, const std::string& part) {
    const size_t at = text.find(part);
    return at != std::string::npos && text.find(part, at + 1) == std::string::npos;
}

Quick3DSceneChoices twoModels(int type1, int type2) {
    Quick3DSceneChoices c;
    c.modelType[0] = type1;
    c.modelType[1] = type2;
    c.modelPresent[0] = type1 != 0;
    c.modelPresent[1] = type2 != 0;
    return c;
}

std::string key(int number) {
    char text[32];
    std::snprintf(text, sizeof text, "ZE_Quick3D-%04d", number);
    return text;
}

void setNumber(NamedGroupStream& group, int number, double value) {
    group.addKeyframeStream(key(number), key(number), 5)
        ->setDefaultValue(PropertyValue(value, PropertyValue::kNumber));
}

// A light layer of the type, visible over the tree's first ten seconds.
RenderLightLayer* addLight(LayerTestTree& tree, int type) {
    auto* light = tree.add(new RenderLightLayer(&tree.root(), type));
    light->setLayerDuration(TimeUnit(10.0, 30.0));
    return light;
}

void setColor(NamedGroupStream& group, int number, const ColorT<float>& color) {
    group.addKeyframeStream(key(number), key(number), 6)->setDefaultValue(PropertyValue(color));
}

}  // namespace

TEST(Quick3DSceneText, PiecesFollowTheChoices) {
    struct Case {
        const char* name;
        Quick3DSceneChoices choices;
        std::vector<std::string> in;
        std::vector<std::string> out;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"no model",
         twoModels(0, 0),
         {"float sdfPureModel1(vec3 p, ModelData model)",
          "float sdfPureModel2(vec3 p, ModelData model)", "return vec2(20000.0, -1.0);"},
         {"sdfModelData1", "sdfModelData2", "intersectModel(model1"}});
    cases.push_back(
        {"sphere alone",
         twoModels(3, 0),
         {"result = length(p) - model.modelRadius;", "return sdfModelData1(p, model1);",
          "return vec2(min(d, m1), 0.0);", "hitData1 = intersectModel(model1, ro, rd);"},
         {"sdfModelData2", "hitData2 = intersectModel", "opCurveSpaceY(p1"}});
    cases.push_back({"box as model 2 only",
                     twoModels(0, 4),
                     {"float sdfPureModel1(", "result = box(p, model.modelSize);",
                      "return vec2(min(d, m2), 1.0);"},
                     {"sdfModelData1", "hitData1 = intersectModel"}});
    Quick3DSceneChoices subtract = twoModels(5, 6);
    subtract.blend = 2;
    cases.push_back({"smooth subtraction",
                     subtract,
                     {"d = min(opSmoothSubtraction(m1, m2), d);",
                      "result = cappedCylinder(p, vec2(model.modelRadius, model.modelSize.y));",
                      "result = torus(p, vec2(model.modelRadius, model.modelThickness));"},
                     {"opSmoothUnion(m1, m2), d"}});
    Quick3DSceneChoices bent = twoModels(7, 8);
    bent.bend[1] = true;
    bent.bendAxis[1] = 1;
    bent.decay[0] = true;
    cases.push_back({"bend and decay",
                     bent,
                     {"p2 = opCurveSpaceY(p2, model2.bendData);",
                      "rounded = pyramid(p, model.modelSize.y, model.modelSize.x, r);",
                      "result = prism(p, model.modelSize.xy, 0.0);", "d = min(min(m1, m2), d);"},
                     {"p1 = opCurveSpace", "rounded = prism("}});
    Quick3DSceneChoices hole = twoModels(1, 1);
    hole.hole[1] = true;
    hole.decay[1] = true;
    cases.push_back({"solid and hollow layers",
                     hole,
                     {"float face = pow(max(h.g, 0.0), model.faceGamma) * model.faceHeight;",
                      "float W = (max(0.0, model.holeThickness) + 2.0 * max(fc, bc)) / 2.0;",
                      "float We = (max(1.0, model.holeThickness) + 2.0 * max(fc, bc)) * 0.5;",
                      "vec4 h = sampleModelMap(model.index, texP);"},
                     {"float We = (1.0 + 2.0"}});
    // Out-of-range values take the nearest valid one.
    Quick3DSceneChoices high = twoModels(2, 3);
    high.blend = 9;
    high.bend[0] = true;
    high.bendAxis[0] = 7;
    cases.push_back({"blend 9, bend axis 7",
                     high,
                     {"d = min(mix(m1, m2, modelMix), d);", "p1 = opCurveSpaceZ(p1",
                      "result = quad(p, model.modelSize.xy);"},
                     {}});
    Quick3DSceneChoices low = twoModels(4, 4);
    low.blend = -3;
    low.bend[0] = true;
    low.bendAxis[0] = -1;
    cases.push_back(
        {"blend -3, bend axis -1", low, {"d = min(min(m1, m2), d);", "p1 = opCurveSpaceX(p1"}, {}});
    // A sampler array takes constant indices only.
    const std::regex variableSampler(R"((^|[^A-Za-z_])(modelMap|map)\[[^0-9])");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = Quick3DSceneShader::FragmentText(c.choices);
        for (const std::string& part : c.in) EXPECT_TRUE(has(text, part)) << part;
        for (const std::string& part : c.out) EXPECT_FALSE(has(text, part)) << part;
        EXPECT_FALSE(std::regex_search(text, variableSampler));
        EXPECT_TRUE(once(text, "void main()"));
    }
}

TEST(Quick3DSceneText, TypesWithoutShapeKeepTheFarDistance) {
    // A present model of type 0 or beyond 8 has no body: its distance stays 20000.
    for (int type : {0, 9, 42, -1}) {
        Quick3DSceneChoices c = twoModels(type, 0);
        c.modelPresent[0] = true;
        EXPECT_EQ(Quick3DSceneShader::modelPureFunction(c, 0, "f"),
                  "float f1(vec3 p, ModelData model) {\n    float result = 20000.0;\n\n"
                  "    return result;\n}\n")
            << type;
    }
}

TEST(Quick3DSceneText, MaterialPieces) {
    Quick3DMaterialChoices pbr;
    pbr.kind = 2;
    pbr.metallicType = 3;
    pbr.uvMapping = 2;
    Quick3DMaterialChoices pbrConstant = pbr;
    pbrConstant.metallicType = 0;
    Quick3DMaterialChoices none;
    none.enabled = false;
    none.kind = 0;
    Quick3DMaterialChoices layered = none;
    layered.depth = true;
    layered.fresnel = true;
    Quick3DMaterialChoices phong;
    phong.baseColorType = 4;
    phong.uvMapping = 7;

    struct Case {
        const char* name;
        Quick3DMaterialChoices m0, m1;
        std::vector<std::string> once;
        std::vector<std::string> out;
    };
    const Case cases[] = {
        {"both physically based",
         pbr,
         pbrConstant,
         {"struct PBRMaterialData", "vec3 pbrLightRender(PBRLightRenderData d) {",
          "uniform PBRMaterialData pbrMaterial0;", "uniform PBRMaterialData pbrMaterial1;",
          "d.metallic = clamp(RGB2Luma(sphereMapping(mapData[2], localPosition, localNormal, "
          "8.0).rgb), 0.0, 0.95);",
          "d.metallic = pbrMaterial1.metallic;", "d.roughness = pbrMaterial1.roughness;",
          "outColor = pbrRender1(p, normal);"},
         {"PhongMaterialData", "DepthMaterial", "ReflectMaterial"}},
        {"no lighting, no layers",
         none,
         phong,
         {"vec4 materialRender0(vec3 p, vec3 normal, int modelIndex) {\n"
          "    vec4 outColor = vec4(0.0, 0.0, 0.0, 1.0);\n    return outColor;\n}",
          "d.albedo = biplanar(mapData[3], localPosition, localNormal, 8.0).rgb;",
          "uniform PhongMaterialData phongMaterial1;"},
         {"phongMaterial0", "PBRMaterialData"}},
        {"depth and fresnel only",
         layered,
         layered,
         {"struct DepthMaterial", "struct FresnelMaterial", "uniform DepthMaterial depthMaterial1;",
          "outColor.rgb = depthRender0(outColor.rgb, p, modelIndex);",
          "outColor.rgb = fresnelRender1(outColor.rgb, normalize(p - camera.eyePos), normal);"},
         {"blinnPhongRender", "pbrRender"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Quick3DSceneChoices choices = twoModels(3, 3);
        choices.materials[0] = c.m0;
        choices.materials[1] = c.m1;
        const std::string text = Quick3DSceneShader::FragmentText(choices);
        for (const std::string& part : c.once) EXPECT_TRUE(once(text, part)) << part;
        for (const std::string& part : c.out) EXPECT_FALSE(has(text, part)) << part;
    }
}

TEST(Quick3DSceneShader, RebuildsOnlyWhenAChoiceThatShapesItChanges) {
    Quick3DSceneShader scene;
    EXPECT_EQ(scene.program(), nullptr);
    const Quick3DSceneChoices base = twoModels(3, 4);
    scene.prepare(base);
    const std::shared_ptr<GLShader> first = scene.program();
    ASSERT_NE(first, nullptr);
    scene.prepare(base);
    EXPECT_EQ(scene.program(), first);
    // Blends beyond the last one clamp to the same program.
    Quick3DSceneChoices blend7 = base;
    blend7.blend = 7;
    scene.prepare(blend7);
    const std::shared_ptr<GLShader> clamped = scene.program();
    EXPECT_NE(clamped, first);
    blend7.blend = 9;
    scene.prepare(blend7);
    EXPECT_EQ(scene.program(), clamped);

    using Change = void (*)(Quick3DSceneChoices&);
    const Change changes[] = {
        [](Quick3DSceneChoices& c) { c.modelPresent[1] = false; },
        [](Quick3DSceneChoices& c) { c.hole[0] = true; },
        [](Quick3DSceneChoices& c) { c.bend[1] = true; },
        [](Quick3DSceneChoices& c) { c.bendAxis[0] = 2; },
        [](Quick3DSceneChoices& c) { c.decay[0] = true; },
        [](Quick3DSceneChoices& c) { c.modelType[1] = 6; },
        [](Quick3DSceneChoices& c) { c.blend = 1; },
        [](Quick3DSceneChoices& c) { c.materials[0].kind = 2; },
        [](Quick3DSceneChoices& c) { c.materials[1].uvMapping = 3; },
        [](Quick3DSceneChoices& c) { c.materials[0].baseColorType = 1; },
        [](Quick3DSceneChoices& c) { c.materials[1].roughnessType = 2; },
        [](Quick3DSceneChoices& c) { c.materials[0].depth = true; },
        [](Quick3DSceneChoices& c) { c.materials[1].fresnel = true; },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        scene.prepare(base);
        const std::shared_ptr<GLShader> before = scene.program();
        Quick3DSceneChoices changed = base;
        changes[i](changed);
        scene.prepare(changed);
        EXPECT_NE(scene.program(), before);
    }
    scene.unprepare();
    EXPECT_EQ(scene.program(), nullptr);
    scene.prepare(base);
    EXPECT_NE(scene.program(), nullptr);
    // A copy builds its own program.
    const Quick3DSceneShader copy(scene);
    EXPECT_EQ(copy.program(), nullptr);
}

TEST(Quick3DMaterialData, ReadsItsParameters) {
    // Material 2's keys: material 1's + 55.
    auto group = std::make_shared<NamedGroupStream>("g", "g");
    const int m = Quick3DMaterialData::kMaterialKeyStride;
    setNumber(*group, 154 + m, 3);    // physically based (menu entry 3)
    setNumber(*group, 158 + m, 100);  // metallic
    setNumber(*group, 160 + m, 0);    // roughness
    setNumber(*group, 170 + m, 1);    // depth on
    setNumber(*group, 175 + m, 90);   // Direction Y
    setNumber(*group, 179 + m, 12);   // Color Count beyond the 8 stops
    for (int j = 0; j < 8; ++j) {
        setColor(*group, 180 + 2 * j + m, ColorT<float>(0.1f * j, 0.0f, 0.0f, 1.0f));
        setNumber(*group, 181 + 2 * j + m, j == 3 ? 20 : 10 * j);
    }
    Quick3DMaterialData material;
    material.read(group, 0, 1);
    EXPECT_EQ(material.mKind, 2);
    EXPECT_FLOAT_EQ(material.mMetallic, 1.0f);
    // Stop 4 (at 0.2) falls on stop 3's position: its colour replaces stop 3's.
    ASSERT_EQ(material.mDepth.stopIndex.size(), 7u);
    EXPECT_NEAR(material.mDepth.colors[2].r, 0.3f, 1e-6f);
    EXPECT_NEAR(material.mDepth.direction.x, 0.0f, 1e-6f);
    EXPECT_NEAR(material.mDepth.direction.z, -1.0f, 1e-6f);
    const Quick3DMaterialChoices c = material.choices();
    EXPECT_TRUE(c.depth && c.enabled && c.kind == 2 && !c.fresnel);
    // Material Type 0: no lighting model.
    setNumber(*group, 154, 0);
    Quick3DMaterialData off;
    off.read(group, 0, 0);
    EXPECT_FALSE(off.mEnabled);
    EXPECT_EQ(off.mKind, 0);
}

TEST(Quick3DCompLights, UniformValuesOfALight) {
    LayerTestTree tree(64, 64);
    auto* spot = addLight(tree, 1);
    spot->setConeAngle(90.0f);
    spot->setConeFeather(50.0f);
    spot->setIntensity(-150.0f);
    spot->setColor(ColorT<float>(0.25f, 0.5f, 1.0f, 1.0f));
    spot->setShadowDarkness(40.0f);
    spot->setCastsShadow(true);
    spot->setRadius(70.0f);
    Quick3DCompLights lights;
    lights.readLights(tree->lightLayers(), TimeUnit());
    ASSERT_EQ(lights.spotLights().size(), 1u);
    const Quick3DCompLights::LightUniform u =
        Quick3DCompLights::uniformFor(*lights.spotLights()[0]);
    EXPECT_EQ(u.lightType, 1);
    EXPECT_NEAR(u.outerCutoff, 0.70710678f, 1e-6f);
    EXPECT_NEAR(u.cutoff, 0.92387953f, 1e-6f);
    EXPECT_FLOAT_EQ(u.intensity, 1.5f);
    EXPECT_FLOAT_EQ(u.color.y, 0.5f);
    EXPECT_FLOAT_EQ(u.shadowDarkness, 0.4f);
    EXPECT_FLOAT_EQ(u.castShadow, 1.0f);
    EXPECT_FLOAT_EQ(u.radius, 70.0f);
    EXPECT_FLOAT_EQ(u.attenuationDist, 500.0f);
    // One spot light and no ambient light: the default ambient.
    EXPECT_FLOAT_EQ(lights.ambient().g, 0.1f);

    const struct {
        float diffusion, sharpness;
    } sharpness[] = {{0, 200}, {10, 100}, {19, 10}, {20, 20}, {420, 10}, {2000000, 0.1f}};
    for (const auto& s : sharpness) {
        EXPECT_NEAR(Quick3DCompLights::shadowSharpness(s.diffusion), s.sharpness, 1e-4f)
            << s.diffusion;
    }
}

TEST(Quick3DCompLights, AmbientAndKinds) {
    LayerTestTree tree(64, 64);
    auto* red = addLight(tree, RenderLightLayer::kLightTypeAmbient);
    red->setColor(ColorT<float>(1.0f, 0.0f, 0.0f, 1.0f));
    red->setIntensity(50.0f);
    auto* blue = addLight(tree, RenderLightLayer::kLightTypeAmbient);
    blue->setColor(ColorT<float>(0.0f, 0.0f, 1.0f, 1.0f));
    addLight(tree, 1);
    auto* off = addLight(tree, 0);
    off->setEnabled(false);
    for (int i = 0; i < 6; ++i) addLight(tree, 2);
    Quick3DCompLights lights;
    lights.readLights(tree->lightLayers(), TimeUnit());
    EXPECT_NEAR(lights.ambient().r, 0.5f, 1e-6f);
    EXPECT_NEAR(lights.ambient().g, 0.0f, 1e-6f);
    EXPECT_NEAR(lights.ambient().b, 1.0f, 1e-6f);
    EXPECT_EQ(lights.spotLights().size(), 1u);
    EXPECT_EQ(lights.parallelLights().size(), 0u);
    EXPECT_EQ(lights.pointLights().size(), 6u);
}

namespace {

class Quick3DProgramGL : public GLTest {};

// A scene of two models and two materials; which choices vary with k.
Quick3DSceneChoices covering(int k) {
    Quick3DSceneChoices c = twoModels(k, (k + 4) % 9);
    c.blend = k % 6;
    for (int i = 0; i < 2; ++i) {
        c.hole[i] = k % 2 == 1;
        c.decay[i] = k % 3 == 1;
        c.bend[i] = k % 4 == 2;
        c.bendAxis[i] = (k + i) % 3;
        Quick3DMaterialChoices& m = c.materials[i];
        m.kind = (k + i) % 3;
        m.enabled = m.kind != 0;
        m.baseColorType = (k + i) % 5;
        m.metallicType = (k + i + 1) % 5;
        m.roughnessType = (k + i + 2) % 5;
        m.uvMapping = (k + i) % 4;
        m.depth = (k + i) % 2 == 0;
        m.fresnel = (k + i) % 3 == 0;
    }
    return c;
}

float uniformFloat(GLShader& program, const char* name) {
    float value = -12345.0f;
    const int location = program.getUniformLocation(name);
    EXPECT_NE(location, -1) << name;
    if (location != -1) Driver::GL()->glGetUniformfv(program.program(), location, &value);
    return value;
}

// A vec3 uniform: glGetUniformfv writes all three components.
std::array<float, 3> uniformVec3(GLShader& program, const char* name) {
    std::array<float, 3> value{-12345.0f, -12345.0f, -12345.0f};
    const int location = program.getUniformLocation(name);
    EXPECT_NE(location, -1) << name;
    if (location != -1) Driver::GL()->glGetUniformfv(program.program(), location, value.data());
    return value;
}

int uniformInt(GLShader& program, const char* name) {
    int value = -12345;
    const int location = program.getUniformLocation(name);
    EXPECT_NE(location, -1) << name;
    if (location != -1) Driver::GL()->glGetUniformiv(program.program(), location, &value);
    return value;
}

}  // namespace

TEST_F(Quick3DProgramGL, CoveringChoicesCompileAndLink) {
    // Every model type on each side, every blend, both layer bodies eroded and not, all bend
    // axes, every material kind, value source, mapping and layer switch.
    std::vector<Quick3DSceneChoices> table;
    for (int k = 0; k <= 8; ++k) table.push_back(covering(k));
    Quick3DSceneChoices layers = twoModels(1, 1);
    layers.decay[0] = true;
    layers.bend[1] = true;
    table.push_back(layers);
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        Quick3DSceneShader scene;
        scene.prepare(table[i]);
        EXPECT_NE(scene.shader(), nullptr);
    }
}

TEST_F(Quick3DProgramGL, MaterialAndLightUniforms) {
    Quick3DSceneChoices choices = twoModels(3, 4);
    Quick3DMaterialData pbr;
    pbr.mKind = 2;
    pbr.mMetallic = 1.0f;
    pbr.mRoughness = 0.0f;
    pbr.mAo = 0.5f;
    Quick3DMaterialData phong;
    phong.mShininess = 7.0f;
    phong.mFresnelEnable = true;
    phong.mFresnelScale = 0.75f;
    phong.mDepth.enable = true;
    Quick3DMaterialData::insertColorRecord(0.5f, ColorT<float>(1, 0, 0, 1), &phong.mDepth);
    Quick3DMaterialData::insertColorRecord(0.25f, ColorT<float>(0, 0, 1, 1), &phong.mDepth);
    choices.materials[0] = pbr.choices();
    choices.materials[1] = phong.choices();
    Quick3DSceneShader scene;
    scene.prepare(choices);
    std::shared_ptr<GLShader> program = scene.shader();
    ASSERT_NE(program, nullptr);
    program->useProgram();
    pbr.submit(program, 0);
    phong.submit(program, 1);
    // Metallic 100 % and roughness 0 reach the program inside their bounds.
    EXPECT_FLOAT_EQ(uniformFloat(*program, "pbrMaterial0.metallic"), 0.95f);
    EXPECT_FLOAT_EQ(uniformFloat(*program, "pbrMaterial0.roughness"), 0.05f);
    EXPECT_FLOAT_EQ(uniformFloat(*program, "pbrMaterial0.ao"), 0.5f);
    EXPECT_FLOAT_EQ(uniformFloat(*program, "phongMaterial1.shininess"), 7.0f);
    EXPECT_FLOAT_EQ(uniformFloat(*program, "fresnelMaterial1.scale"), 0.75f);
    // The stops in ascending position with their colours.
    EXPECT_EQ(uniformInt(*program, "depthMaterial1.numColors"), 2);
    EXPECT_FLOAT_EQ(uniformFloat(*program, "depthMaterial1.colorStops[0]"), 0.25f);
    EXPECT_FLOAT_EQ(uniformFloat(*program, "depthMaterial1.colorStops[1]"), 0.5f);
    float blue[4] = {};
    Driver::GL()->glGetUniformfv(program->program(),
                                 program->getUniformLocation("depthMaterial1.colors[0]"), blue);
    EXPECT_FLOAT_EQ(blue[2], 1.0f);
    EXPECT_FLOAT_EQ(blue[0], 0.0f);

    LayerTestTree tree(64, 64);
    Quick3DCompLights lights;
    // Only ambient lights: fully lit, no light.
    addLight(tree, RenderLightLayer::kLightTypeAmbient);
    lights.readLights(tree->lightLayers(), TimeUnit());
    lights.submit(program);
    for (float c : uniformVec3(*program, "ambient")) EXPECT_FLOAT_EQ(c, 1.0f);
    EXPECT_EQ(uniformInt(*program, "pointLightCount"), 0);
    EXPECT_EQ(uniformInt(*program, "spotLightCount"), 0);
    // Six point lights: the first four in layer order reach the program.
    for (int i = 0; i < 6; ++i) {
        auto* point = addLight(tree, 2);
        point->setIntensity(10.0f * static_cast<float>(i + 1));
    }
    lights.readLights(tree->lightLayers(), TimeUnit());
    lights.submit(program);
    EXPECT_EQ(uniformInt(*program, "pointLightCount"), 4);
    EXPECT_EQ(uniformInt(*program, "parallelLightCount"), 0);
    EXPECT_FLOAT_EQ(uniformFloat(*program, "pointLights[0].intensity"), 0.1f);
    EXPECT_FLOAT_EQ(uniformFloat(*program, "pointLights[3].intensity"), 0.4f);
    EXPECT_EQ(uniformInt(*program, "pointLights[1].lightType"), 2);
    EXPECT_FLOAT_EQ(uniformFloat(*program, "pointLights[2].shadowDiffusion"), 200.0f);
    // The ambient light's own colour (white at 100 %) once point lights are present.
    for (float c : uniformVec3(*program, "ambient")) EXPECT_FLOAT_EQ(c, 1.0f);
}

namespace {

constexpr int kSphereSide = 64;

// A sphere of radius 20 at the origin seen from (0, 0, eyeZ) along -z with a focal length of 500
// pixels on a 64 x 64 picture, shaded by material 1 and the lights, supersampled with that
// many samples per axis (0: off); the pixels bottom row first.
std::vector<Rgba8> drawSphere(const Quick3DMaterialData& material, const Quick3DCompLights& lights,
                              float eyeZ = 500.0f, int antiAliasSamples = 0,
                              const std::function<void(GLShader&)>& more = nullptr) {
    Quick3DSceneChoices choices = twoModels(3, 0);
    choices.materials[0] = material.choices();
    Quick3DSceneShader scene;
    scene.prepare(choices);
    std::shared_ptr<GLShader> program = scene.shader();
    EXPECT_NE(program, nullptr);
    if (!program) return {};
    std::shared_ptr<GLTexture> target = MakeTargetTexture(kSphereSide, kSphereSide);
    OpenGLSuite* gl = Driver::GL();
    GLuint framebuffer = 0;
    gl->glGenFramebuffers(1, &framebuffer);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target->id, 0);
    gl->glViewport(0, 0, kSphereSide, kSphereSide);
    gl->glDisable(GL_BLEND);
    program->useProgram();
    program->setUniform2f("viewSize", kSphereSide, kSphereSide);
    program->setUniform1f("camera.fov", 500.0f / (kSphereSide * 0.5f));
    program->setUniform3f("camera.eyePos", 0.0f, 0.0f, eyeZ);
    program->setUniformMatrix4f("camera.cameraRotation", Mat4T<float>());
    program->setUniform1i("model1.enable", 1);
    program->setUniform1i("model1.index", 0);
    program->setUniform1i("model1.materialIndex", 0);
    program->setUniform3f("model1.minBounds", -23.0f, 23.0f, 23.0f);
    program->setUniform3f("model1.maxBounds", 23.0f, -23.0f, -23.0f);
    program->setUniform1f("model1.modelRadius", 20.0f);
    program->setUniformMatrix4f("model1.transform", Mat4T<float>());
    program->setUniform1f("stepFactor", 1.0f);
    program->setUniform1i("enableAntiAlias", antiAliasSamples > 0 ? 1 : 0);
    program->setUniform1i("antiAliasSamples", antiAliasSamples);
    material.submit(program, 0);
    lights.submit(program);
    if (more) more(*program);
    const float quad[] = {-1, -1, 0, 0, 1, -1, 1, 0, 1, 1, 1, 1, -1, 1, 0, 1};
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    program->setAttribute2fv(0, quad, 16);
    program->setAttribute2fv(1, quad + 2, 16);
    gl->glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    program->disableVertexAttributeArray(0);
    program->disableVertexAttributeArray(1);
    std::vector<Rgba8> pixels = ReadFramebuffer(kSphereSide, kSphereSide);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->glDeleteFramebuffers(1, &framebuffer);
    return pixels;
}

// Pixel (32 + dx, 32 + dy), whose centre lies at (dx + 0.5, dy + 0.5) from the image centre.
Rgba8 sphereProbe(const std::vector<Rgba8>& pixels, int dx, int dy) {
    return pixels[static_cast<size_t>((32 + dy) * kSphereSide + 32 + dx)];
}

}  // namespace

TEST_F(Quick3DProgramGL, SphereSilhouetteAndUnlitColour) {
    // A ray through the image point at distance rho from the centre passes the sphere's centre
    // at 500 rho / sqrt(500^2 + rho^2), and counts as a hit within 1 of the surface, so pixels
    // up to rho = 19 are on the sphere and from rho = 23 on are not. Without lights the scene is
    // fully lit: the colour is the base colour.
    Quick3DMaterialData material;
    material.mBaseColor = ColorT<float>(0.5f, 0.25f, 1.0f, 1.0f);
    const std::vector<Rgba8> pixels = drawSphere(material, Quick3DCompLights());
    ASSERT_FALSE(pixels.empty());
    const Rgba8 colour{128, 64, 255, 255};
    const Rgba8 clear{0, 0, 0, 0};
    const struct {
        int dx, dy;
        bool inside;
    } probes[] = {{0, 0, true},   {18, 0, true},   {-19, 0, true},   {0, 18, true},
                  {0, -19, true}, {12, 12, true},  {23, 0, false},   {-24, 0, false},
                  {0, 23, false}, {17, 17, false}, {-31, -31, false}};
    for (const auto& p : probes) {
        EXPECT_TRUE(PixelNear(sphereProbe(pixels, p.dx, p.dy), p.inside ? colour : clear, 1))
            << p.dx << ", " << p.dy;
    }
}

TEST_F(Quick3DProgramGL, MarchStartsAtTheBoxEvenBehindTheEye) {
    // The eye at z = -100 looks along -z, away from the sphere. The sphere's box lies behind the
    // eye (distances -123 to -77 along the ray), still counts as hit, and the march runs from
    // -123: the sphere behind the eye is drawn as if in front. Kept as the scene program does it.
    Quick3DMaterialData material;
    material.mBaseColor = ColorT<float>(0.5f, 0.25f, 1.0f, 1.0f);
    const std::vector<Rgba8> pixels = drawSphere(material, Quick3DCompLights(), -100.0f);
    ASSERT_FALSE(pixels.empty());
    EXPECT_TRUE(PixelNear(sphereProbe(pixels, 0, 0), Rgba8{128, 64, 255, 255}, 1));
}

TEST_F(Quick3DProgramGL, BlinnPhongUnderOneLight) {
    // The sphere's front point (0, 0, 20) faces the eye and the light head-on (N = L = V = H):
    // colour = ambient albedo + (albedo + light colour (s + 2) / 2 pi) radiance, ambient 0.1
    // without ambient light. A point light 100 units in front has d = 1 and radiance
    // intensity / (1 + 0.09 d + 0.032 d^2); a parallel light its intensity.
    const ColorT<float> albedo(0.5f, 0.25f, 0.0f, 1.0f);
    const float shininess = 3.0f;
    const float lightColour = 0.1f;
    const struct {
        int type;
        float intensity, radiance;
    } cases[] = {
        {2, 100.0f, 1.0f / (1.0f + 0.09f + 0.032f)},
        {0, 50.0f, 0.5f},
        {2, -100.0f, 1.0f / (1.0f + 0.09f + 0.032f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        LayerTestTree tree(kSphereSide, kSphereSide);
        // At world (0, 0, 120), pointing at the origin.
        auto* light = addLight(tree, c.type);
        light->setPosition(Vec3T<float>(32.0f, 32.0f, -120.0f));
        light->setAnchor(Vec3T<float>(32.0f, 32.0f, 0.0f));
        light->setIntensity(c.intensity);
        light->setColor(ColorT<float>(lightColour, lightColour, lightColour, 1.0f));
        Quick3DCompLights lights;
        lights.readLights(tree->lightLayers(), TimeUnit());
        Quick3DMaterialData material;
        material.mBaseColor = albedo;
        material.mShininess = shininess;
        const std::vector<Rgba8> pixels = drawSphere(material, lights);
        ASSERT_FALSE(pixels.empty());
        const float specular = lightColour * (shininess + 2.0f) / (2.0f * 3.14159265f);
        const auto lit = [&](float a) { return 0.1f * a + (a + specular) * c.radiance; };
        EXPECT_TRUE(PixelNear(sphereProbe(pixels, 0, 0),
                              ToRgba8(lit(albedo.r), lit(albedo.g), lit(albedo.b), 1.0), 2));
    }
}

TEST(Quick3DCompLights, WorldPositionAndDirection) {
    // A 64 x 64 composition: the layer point (x, y, z) is (x - 32, 32 - y, -z) in the centred
    // world; the light points from its position at its anchor.
    const struct {
        Vec3T<float> anchor, direction;
    } cases[] = {
        {{42.0f, 22.0f, 0.0f}, {0.0f, 0.0f, -1.0f}},
        {{52.0f, 22.0f, -100.0f}, {1.0f, 0.0f, 0.0f}},
        {{42.0f, 12.0f, -100.0f}, {0.0f, 1.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        LayerTestTree tree(64, 64);
        auto* light = addLight(tree, 2);
        light->setAnchor(c.anchor);
        light->setPosition(Vec3T<float>(42.0f, 22.0f, -100.0f));
        Quick3DCompLights lights;
        lights.readLights(tree->lightLayers(), TimeUnit());
        ASSERT_EQ(lights.pointLights().size(), 1u);
        const Quick3DCompLights::LightData& l = *lights.pointLights()[0];
        EXPECT_NEAR(l.position.x, 10.0f, 1e-4f);
        EXPECT_NEAR(l.position.y, 10.0f, 1e-4f);
        EXPECT_NEAR(l.position.z, 100.0f, 1e-4f);
        EXPECT_NEAR(l.direction.x, c.direction.x, 1e-5f);
        EXPECT_NEAR(l.direction.y, c.direction.y, 1e-5f);
        EXPECT_NEAR(l.direction.z, c.direction.z, 1e-5f);
    }
}

TEST_F(Quick3DProgramGL, PhysicallyBasedUnderAParallelLight) {
    // Head-on at the front point (N = L = V = H): NDF = 1 / (pi a2) with a2 = roughness^4,
    // G = 1, F = F0 = mix(0.04, albedo, metallic); the light's radiance is colour 15 intensity.
    // colour = (0.1 albedo ao + (kD albedo / pi + NDF F / (4 + 0.0001)) radiance)^(1 / 2.2),
    // albedo = base^2.2, kD = (1 - F)(1 - metallic).
    LayerTestTree tree(kSphereSide, kSphereSide);
    auto* light = addLight(tree, 0);
    light->setPosition(Vec3T<float>(32.0f, 32.0f, -120.0f));
    light->setAnchor(Vec3T<float>(32.0f, 32.0f, 0.0f));
    light->setIntensity(2.0f);
    light->setColor(ColorT<float>(1.0f, 0.5f, 0.25f, 1.0f));
    Quick3DCompLights lights;
    lights.readLights(tree->lightLayers(), TimeUnit());
    Quick3DMaterialData material;
    material.mKind = 2;
    material.mBaseColor = ColorT<float>(0.8f, 0.4f, 0.2f, 1.0f);
    material.mMetallic = 0.25f;
    material.mRoughness = 0.5f;
    material.mAo = 0.5f;
    const std::vector<Rgba8> pixels = drawSphere(material, lights);
    ASSERT_FALSE(pixels.empty());
    const double a2 = std::pow(0.5, 4.0);
    const double ndf = 1.0 / (3.14159265 * a2);
    const double base[3] = {0.8, 0.4, 0.2};
    const double lightColour[3] = {1.0, 0.5, 0.25};
    double expected[3];
    for (int c = 0; c < 3; ++c) {
        const double albedo = std::pow(base[c], 2.2);
        const double f = 0.04 + (albedo - 0.04) * 0.25;
        const double kd = (1.0 - f) * 0.75;
        const double radiance = lightColour[c] * 15.0 * 0.02;
        const double lo = (kd * albedo / 3.14159265 + ndf * f / 4.0001) * radiance;
        expected[c] = std::pow(0.1 * albedo * 0.5 + lo, 1.0 / 2.2);
    }
    EXPECT_TRUE(PixelNear(sphereProbe(pixels, 0, 0),
                          ToRgba8(expected[0], expected[1], expected[2], 1.0), 2));
}

TEST_F(Quick3DProgramGL, DepthGradientAndFresnelWithoutLighting) {
    // No lighting model: black. A depth gradient of one stop is that stop's colour everywhere
    // (green, intensity 1). At the front point the view meets the normal head-on
    // (dot = -1), so with factor 1 the fresnel weight is 0.1 + scale 0^2 = 0.1 towards red.
    Quick3DMaterialData material;
    material.mEnabled = false;
    material.mKind = 0;
    material.mDepth.enable = true;
    Quick3DMaterialData::insertColorRecord(0.3f, ColorT<float>(0, 1, 0, 1), &material.mDepth);
    material.mFresnelEnable = true;
    material.mFresnelColor = ColorT<float>(1, 0, 0, 1);
    material.mFresnelScale = 1.0f;
    material.mFresnelFactor = 1.0f;
    material.mFresnelIntensity = 2.0f;
    const std::vector<Rgba8> pixels = drawSphere(material, Quick3DCompLights());
    ASSERT_FALSE(pixels.empty());
    EXPECT_TRUE(PixelNear(sphereProbe(pixels, 0, 0), ToRgba8(0.1, 0.9, 0.0, 1.0), 2));
}

TEST_F(Quick3DProgramGL, AntiAliasedEdgeIsStraightColour) {
    // With 2 x 2 samples the outermost covered pixel of a row is partly covered; its colour is
    // un-premultiplied back to the base colour.
    Quick3DMaterialData material;
    material.mBaseColor = ColorT<float>(0.5f, 0.25f, 1.0f, 1.0f);
    const std::vector<Rgba8> pixels = drawSphere(material, Quick3DCompLights(), 500.0f, 2);
    ASSERT_FALSE(pixels.empty());
    int dx = 0;
    while (dx < 31 && sphereProbe(pixels, dx, 0)[3] == 255) ++dx;
    const Rgba8 edge = sphereProbe(pixels, dx, 0);
    EXPECT_GT(edge[3], 0) << dx;
    EXPECT_LT(edge[3], 255) << dx;
    EXPECT_TRUE(PixelNear(Rgba8{edge[0], edge[1], edge[2], 255}, Rgba8{128, 64, 255, 255}, 2));
}

TEST_F(Quick3DProgramGL, BaseColourFromTheMapRecordsTexture) {
    // Four textures of four solid colours on map[0..3]; the base colour reads map layer 1
    // through the front mapping (repeat edges), and its record's index picks the texture, so
    // the unlit sphere shows that texture's colour (flipped or not).
    const Rgba8 colours[4] = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
    std::shared_ptr<GLTexture> textures[4];
    for (int i = 0; i < 4; ++i) textures[i] = MakeSolidTexture(4, 4, colours[i]);
    Quick3DMaterialData material;
    material.mUvMapping = 3;
    material.mBaseColorType = 1;
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        const auto bindMaps = [&](GLShader& program) {
            for (int i = 0; i < 4; ++i) {
                program.setUniformTexture("map[" + std::to_string(i) + "]", GL_TEXTURE_2D,
                                          textures[i]->id, i);
            }
            program.setUniform1i("mapData[0].index", index);
            program.setUniform1f("mapData[0].t_flip", index % 2 == 0 ? 1.0f : -1.0f);
            program.setUniform1f("mapData[0].edg_type", 1.0f);
            program.setUniform2f("mapData[0].size", 40.0f, 40.0f);
            program.setUniform2f("mapData[0].scale", 1.0f, 1.0f);
            program.setUniform2f("mapData[0].offset", 0.0f, 0.0f);
        };
        const std::vector<Rgba8> pixels =
            drawSphere(material, Quick3DCompLights(), 500.0f, 0, bindMaps);
        ASSERT_FALSE(pixels.empty());
        EXPECT_TRUE(PixelNear(sphereProbe(pixels, 5, -5), colours[index], 1));
    }
}
