/*
 * Checks GLShader, which compiles and links a program from two sources, and GLShaderManager, which
 * stores shaders by key and priority and builds them on commit. The shader tests go through a real
 * driver and look at program names, link status and the log. The manager tests follow which
 * registration wins, when the change bits cause a build, and when the composite cache is emptied.
 */
#include <gtest/gtest.h>

#include <string>

#include "Render/GPU/Driver.h"
#include "Render/GPU/GLShaderManager.h"
#include "support/GLTestContext.h"
#include "support/TextCount.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

class ShaderTest : public GLTest {};

// Two pairs for the two GLSL dialects: attribute and gl_FragColor in the older, in and out
// variables in the newer. Neither has a #version line, so the flag given to GLShader must match
// the pair.
const char kVertex100[] =
    "attribute vec2 position;\nvoid main() { gl_Position = vec4(position, 0.0, 1.0); }\n";
const char kFragment100[] = "uniform vec4 color;\nvoid main() { gl_FragColor = color; }\n";
const char kVertex300[] =
    "in vec2 position;\nvoid main() { gl_Position = vec4(position, 0.0, 1.0); }\n";
const char kFragment300[] =
    "uniform vec4 color;\nout vec4 fragColor;\nvoid main() { fragColor = color; }\n";

// Sets only the sources and the priority. The other fields keep their defaults, so a shader
// registered this way reports useGLSL3() as false even when its sources are the newer pair.
GLShaderProperty property(const char* vertex, const char* fragment, GLShaderCachePriority p) {
    GLShaderProperty result;
    result.vertexSource = vertex;
    result.fragmentSource = fragment;
    result.priority = p;
    return result;
}

}  // namespace

TEST_F(ShaderTest, BothDialectsBuildOnOpenGLES3) {
    GLShader classic(kVertex100, kFragment100, false);
    // Has to come before the first useProgram, which builds the program: GL applies attribute
    // bindings only at link time.
    classic.addAttributeBinding("position", 3);
    classic.useProgram();
    EXPECT_NE(classic.program(), 0u);
    EXPECT_EQ(classic.getAttributeLocation("position"), 3);
    EXPECT_NE(classic.getUniformLocation("color"), -1);
    EXPECT_EQ(classic.getUniformLocation("missing"), -1);
    classic.setUniform4f("missing", 1, 2, 3, 4);  // a uniform the program lacks: nothing

    GLShader modern(kVertex300, kFragment300, true);
    modern.buildShader();
    GLint linked = GL_FALSE;
    Driver::GL()->glGetProgramiv(modern.program(), GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    // Pins the preamble's length, so a change to its text fails here.
    EXPECT_EQ(std::string(GLShader::kPreamble).size(), 93u);
}

// GLSL takes #extension only ahead of every statement: lines at the start of a source go before
// the preamble's precision statement, and the program links.
TEST_F(ShaderTest, ExtensionLinesGoAheadOfThePreamble) {
    GLShader shader(kVertex100,
                    "#extension GL_OES_standard_derivatives : enable\n"
                    "#extension GL_EXT_shader_framebuffer_fetch : enable\n"
                    "void main() { gl_FragColor = vec4(dFdx(gl_FragCoord.x)); }\n",
                    false);
    shader.buildShader();
    GLint linked = GL_FALSE;
    Driver::GL()->glGetProgramiv(shader.program(), GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
}

TEST_F(ShaderTest, FailedCompilationIsKeptAndLoggedOnce) {
    GLShader broken(kVertex100, "void main() { gl_FragColor = undefinedThing; }\n", false);
    // The build log goes to standard output. Two uses and a uniform set on the broken program must
    // yield one report of each kind, so a failed build is not tried again.
    testing::internal::CaptureStdout();
    broken.useProgram();
    broken.useProgram();
    broken.setUniform1f("anything", 1.0f);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(broken.program(), 0u);  // kept all the same
    EXPECT_EQ(CountOccurrences(log, "Shader fragment error"), 1u) << log;
    EXPECT_EQ(CountOccurrences(log, "Program error"), 1u) << log;
    EXPECT_NE(log.find("undefinedThing"), std::string::npos) << log;
    // Leaves no program current, then reads the error flag, which clears it: GL raises an error
    // when a program that failed to link is made current.
    Driver::GL()->glUseProgram(0);
    Driver::GL()->glGetError();
}

TEST_F(ShaderTest, SetSourceAfterBuildingKeepsTheProgram) {
    GLShader shader(kVertex100, kFragment100, false);
    shader.useProgram();
    const GLuint program = shader.program();
    // The program is already built, so the new sources do not cause another build and the program
    // name stays the same.
    shader.setSource(kVertex300, kFragment300, true);
    shader.useProgram();
    EXPECT_EQ(shader.program(), program);
}

TEST_F(ShaderTest, ManagerKeepsFirstRegistrationAndSearchesByPriority) {
    GLShaderManager manager;
    manager.addShader("key", property(kVertex100, kFragment100, kGLShaderPriority2));
    auto first = manager.getShader("key");
    // Same key and same priority: the later registration is dropped and the first shader object
    // stays.
    manager.addShader("key", property(kVertex300, kFragment300, kGLShaderPriority2));
    EXPECT_EQ(manager.getShader("key"), first);
    EXPECT_EQ(manager.getShader("key")->vertexSource(), kVertex100);

    // Another priority is a separate entry under the same key. A search without a priority finds
    // the priority 0 entry ahead of the priority 2 one, which is still there when asked for by its
    // priority.
    manager.addShader("key", property(kVertex300, kFragment300, kGLShaderPriority0));
    EXPECT_NE(manager.getShader("key"), first);
    EXPECT_TRUE(manager.getShader("key")->useGLSL3() == false);
    EXPECT_EQ(manager.getShader("key")->vertexSource(), kVertex300);
    EXPECT_EQ(manager.getShader("key", kGLShaderPriority2), first);
    // Naming a priority searches that one alone, with no fallback to the others.
    EXPECT_EQ(manager.getShader("key", kGLShaderPriority1), nullptr);
    EXPECT_EQ(manager.getShader("other"), nullptr);
}

TEST_F(ShaderTest, CommitBuildsOnlyAfterChanges) {
    GLShaderManager manager;
    manager.addShader("a", property(kVertex100, kFragment100, kGLShaderPriority0));
    // Builds what was added and clears the change bits.
    manager.commit();
    EXPECT_NE(manager.getShader("a")->program(), 0u);
    EXPECT_FALSE(manager.stateChanged());

    // With the change bits acknowledged elsewhere, commit has nothing to do.
    manager.addShader("b", property(kVertex100, kFragment100, kGLShaderPriority3));
    EXPECT_TRUE(manager.stateChanged());
    // Clears the bits without building, so the commit that follows passes over "b". Marking the
    // manager changed again lets the next commit build it.
    manager.handleChanged();
    manager.commit();
    EXPECT_EQ(manager.getShader("b")->program(), 0u);
    manager.markChanged();
    manager.commit();
    EXPECT_NE(manager.getShader("b")->program(), 0u);
}

TEST_F(ShaderTest, CompositeCacheStartsAfreshWhenFull) {
    GLShaderManager manager;
    auto shader = std::make_shared<GLShader>(kVertex100, kFragment100, false);
    // 31 entries fit. The next new key empties the cache before it is stored, so the count drops
    // to 1 and not up to 32.
    for (int i = 0; i < 31; ++i) manager.addCompositeShader("c" + std::to_string(i), shader);
    EXPECT_EQ(manager.compositeShaderCount(), 31u);
    manager.addCompositeShader("new", shader);
    EXPECT_EQ(manager.compositeShaderCount(), 1u);

    GLShaderManager other;
    for (int i = 0; i < 30; ++i) other.addCompositeShader("c" + std::to_string(i), shader);
    // A key already present is replaced in place: the count stays at 30.
    other.addCompositeShader("c7", shader);
    EXPECT_EQ(other.compositeShaderCount(), 30u);
    EXPECT_EQ(other.getCompositeShader("c7"), shader);
    EXPECT_EQ(other.getCompositeShader("none"), nullptr);
}

// The model number has to be compared as a number: as text, "10,3" would sort before "7,2" and be
// taken for an older phone. The name must also begin with the phone's prefix, so "1,iPhone5" does
// not match.
TEST(ShaderPrecision, OldPhonesNeedLowPrecision) {
    EXPECT_TRUE(NeedLowPrecisionForMachine("iPhone7,2"));
    EXPECT_FALSE(NeedLowPrecisionForMachine("iPhone8,1"));
    EXPECT_FALSE(NeedLowPrecisionForMachine("iPhone10,3"));
    EXPECT_FALSE(NeedLowPrecisionForMachine("iPad6,3"));
    EXPECT_FALSE(NeedLowPrecisionForMachine("x86_64"));
    EXPECT_FALSE(NeedLowPrecisionForMachine("1,iPhone5"));
    // Takes no machine name; the expected answer holds for the machine the tests run on.
    EXPECT_FALSE(neddLowP());
}
