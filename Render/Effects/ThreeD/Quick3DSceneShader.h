// The Quick3D scene program: one full-screen GLSL ES 3.00 fragment program that ray-marches up to
// two models. Its text is joined from fixed pieces (Quick3DShaderLib) and pieces generated from
// the choices that shape it: whether each model is present, its kind, its hole, bend (and bend
// axis) and decay switches, the blend of the two models and the two materials' choices.
// Everything else (transforms, sizes, colours, lights, the camera) reaches it as uniforms.
//
// prepare() takes those choices every frame and rebuilds the program only when they differ from
// the ones the current program was built with. A blend outside 0..5 is clamped to the nearest
// valid one and a bend axis outside 0..2 likewise, so every text is complete. shader() builds
// the program on its first call after a rebuild; a program that fails to compile or link is
// reported once and shader() then answers null until the choices change.
//
// The program is this object's own (not registered in a shader manager). Attributes: "position"
// at location 0 and "input_uv" at 1.
//
// Drawing thread only; prepare() and the text functions need no GL.
#pragma once

#include <memory>
#include <string>

#include "Render/Effects/ThreeD/Quick3DMaterialData.h"

namespace Tolvane::Core {

class GLShader;

// What shapes the scene program's text. Index 0 is model 1 (or material 1), index 1 model 2.
struct Quick3DSceneChoices {
    // The model is drawn this frame (not type 0 and, for a layer model, its picture not empty).
    bool modelPresent[2] = {false, false};
    bool hole[2] = {false, false};
    bool bend[2] = {false, false};
    // 0 x, 1 y, 2 z.
    int bendAxis[2] = {0, 0};
    bool decay[2] = {false, false};
    // 0 none, 1 layer, 2 plane, 3 sphere, 4 box, 5 cylinder, 6 torus, 7 pyramid, 8 prism.
    int modelType[2] = {0, 0};
    // 0 minimum, 1 smooth union, 2 smooth subtraction of model 1 from model 2, 3 of model 2
    // from model 1, 4 smooth intersection, 5 linear mix.
    int blend = 0;
    Quick3DMaterialChoices materials[2];

    bool operator==(const Quick3DSceneChoices& o) const;
    bool operator!=(const Quick3DSceneChoices& o) const { return !(*this == o); }
};

class Quick3DSceneShader {
public:
    static constexpr int kMaxBlend = 5;
    static constexpr int kMaxModelType = 8;

    Quick3DSceneShader();
    ~Quick3DSceneShader();
    // A copy starts without a program and builds its own.
    Quick3DSceneShader(const Quick3DSceneShader& other);
    Quick3DSceneShader& operator=(const Quick3DSceneShader&) = delete;

    // Takes this frame's choices; rebuilds the program text when they changed (or there is no
    // program yet).
    void prepare(const Quick3DSceneChoices& choices);
    // The program, built on first call after a rebuild; null before the first prepare and when
    // the program does not build.
    std::shared_ptr<GLShader> shader();
    // The current program object without building it (null before the first prepare).
    const std::shared_ptr<GLShader>& program() const { return mProgram; }
    // Drops the program; the next prepare builds it again.
    void unprepare();

    // The choices the current program was built with (clamped).
    const Quick3DSceneChoices& choices() const { return mChoices; }
    // The whole fragment text for the choices (clamped first).
    static std::string FragmentText(const Quick3DSceneChoices& choices);
    // The choices with out-of-range values clamped to the nearest valid one.
    static Quick3DSceneChoices Clamped(const Quick3DSceneChoices& choices);

    // Generated pieces for clamped choices.
    static std::string layerSolidFunction(bool eroded);
    static std::string layerHoleFunction(bool eroded);
    static std::string modelPureFunction(const Quick3DSceneChoices& c, int index,
                                         const std::string& name);
    static std::string modelEdgeDecayFunction(const Quick3DSceneChoices& c, int index);
    static std::string modelFunction(const Quick3DSceneChoices& c);
    static std::string sceneHitFunction(const Quick3DSceneChoices& c);
    static std::string shadeFunction();

private:
    Quick3DSceneChoices mChoices;
    std::shared_ptr<GLShader> mProgram;
    // The current program was tried and did not build (reported once).
    bool mFailed = false;
};

}  // namespace Tolvane::Core
