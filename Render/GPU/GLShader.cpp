/*
 * Builds a GL program from two sources at its first use and sets its uniforms and attributes by
 * name or index. useProgram calls buildShader, which picks a version line for the context,
 * compiles both stages, fixes the attribute locations and links. mProgram stays 0 until then, and
 * the setters do nothing while it is 0. Locations looked up by name are kept in maps, so repeated
 * calls do not ask the driver again. Uniform calls act on the program in use, so useProgram has to
 * come before the setters.
 */
#include "Render/GPU/GLShader.h"

#include <memory>
#include <utility>

#include "Render/GPU/CompilerRoom.h"
#include "Render/GPU/Driver.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

// Where GL_ES is not defined the precision words are defined away, so one source serves both kinds
// of context. On OpenGL ES a fragment shader has no default precision for float, so one is
// declared here.
const char GLShader::kPreamble[] =
    "#ifndef GL_ES\n#define highp\n#define mediump\n#define lowp\n#else\n"
    "precision highp float;\n#endif\n";

namespace {

// The version line for the dialect on a context of the given version code; null when the
// dialect is not available there.
const char* versionLineFor(bool useGLSL3, int code) {
    // An empty line is a valid answer, unlike null: the source then compiles with no #version at
    // all. Code 30 gives "#version 100" here but null for the GLSL 3 dialect, code 4 has a line
    // for both, and code 20 gives an empty line here and null there.
    if (!useGLSL3) {
        const bool modern = (code >= 3 && code <= 19) || code >= 28;
        return modern ? "#version 100\n" : "";
    }
    if (code >= 3 && code <= 5) return "#version 300 es\n";
    if (code >= 31) return "#version 330\n";
    return nullptr;
}

constexpr GLsizei kInfoLogLimit = 512;

}  // namespace

// Only stores the sources and makes no GL call, so a shader can be constructed before a context
// exists.
GLShader::GLShader(std::string vertexSource, std::string fragmentSource, bool useGLSL3)
    : mUseGLSL3(useGLSL3),
      mVertexSource(std::move(vertexSource)),
      mFragmentSource(std::move(fragmentSource)) {}

GLShader::~GLShader() {
    if (mProgram == 0) return;
    OpenGLSuite* gl = Driver::GL();
    GLint current = 0;
    gl->glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    // GL puts off deleting a program that is still in use, so it is taken out of use first. The
    // query keeps another shader's program in use.
    if (static_cast<GLuint>(current) == mProgram) gl->glUseProgram(0);
    gl->glDeleteProgram(mProgram);
}

// Has an effect only before the program is built, since buildShader returns early once mProgram is
// set.
void GLShader::setSource(std::string vertexSource, std::string fragmentSource, bool useGLSL3) {
    mVertexSource = std::move(vertexSource);
    mFragmentSource = std::move(fragmentSource);
    mUseGLSL3 = useGLSL3;
}

// The first location given for a name wins, because emplace keeps an existing entry. Call it
// before the first useProgram: locations are passed to GL just before linking.
void GLShader::addAttributeBinding(const std::string& name, int32_t location) {
    mAttributeLocations.emplace(name, location);
}

// Returns the shader object even when compiling failed. The failure is only logged here; the link
// in buildShader then fails too and settles the result.
GLuint GLShader::compile(GLenum kind, const char* versionLine, const std::string& source,
                         const char* label) {
    OpenGLSuite* gl = Driver::GL();
    // #extension lines at the start of the source go ahead of the preamble: GLSL takes them only
    // before every statement.
    size_t body = 0;
    // Steps over whole lines while they begin with the 10 characters "#extension". When body
    // reaches the end of the source, compare sees an empty piece, which differs, so the loop ends.
    // A comment or blank line ahead of the first #extension stops the scan at once.
    while (source.compare(body, 10, "#extension") == 0) {
        const size_t end = source.find('\n', body);
        body = end == std::string::npos ? source.size() : end + 1;
    }
    // The order is fixed: GLSL wants #version first, then the extension lines, then the preamble
    // with its precision statement, then the rest of the source.
    std::string text = versionLine;
    text.append(source, 0, body);
    text += kPreamble;
    text.append(source, body, std::string::npos);
    GLuint shader = gl->glCreateShader(kind);
    const char* pointer = text.c_str();
    gl->glShaderSource(shader, 1, &pointer, nullptr);
    gl->glCompileShader(shader);
    GLint status = GL_FALSE;
    gl->glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) dumpShaderError(shader, label);
    return shader;
}

// Two outcomes leave mProgram at 0 and are tried again at the next use: no version line for the
// dialect, and no room in the compiler. A failed compile or link is not tried again, because the
// program name is kept.
void GLShader::buildShader() {
    if (mProgram != 0) return;
    const char* versionLine = versionLineFor(mUseGLSL3, GetOpenGLVersion());
    if (versionLine == nullptr) {
        ZELogError("Does Not support 330 shader");
        return;
    }
    OpenGLSuite* gl = Driver::GL();
    // Where the driver's compiler has no room the program is left unbuilt, for its next use.
    if (!CompilerRoom::admitProgram()) return;
    GLuint vertex = compile(GL_VERTEX_SHADER, versionLine, mVertexSource, "vertex");
    GLuint fragment = compile(GL_FRAGMENT_SHADER, versionLine, mFragmentSource, "fragment");
    GLuint program = gl->glCreateProgram();
    gl->glAttachShader(program, vertex);
    gl->glAttachShader(program, fragment);
    // GL applies these bindings only when the program is linked, so they have to come before
    // glLinkProgram.
    for (const auto& binding : mAttributeLocations) {
        gl->glBindAttribLocation(program, binding.second, binding.first.c_str());
    }
    gl->glLinkProgram(program);
    GLint linked = GL_FALSE;
    gl->glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) dumpProgramError(program);
    // Kept even when the link failed, so a broken shader is compiled and logged once instead of at
    // every use. mLinked tells the two cases apart.
    mProgram = program;
    mLinked = linked == GL_TRUE;
    // The linked program no longer needs its shader objects. Detaching them first lets the deletes
    // below free them at once; an attached shader would live as long as the program.
    gl->glDetachShader(program, vertex);
    gl->glDetachShader(program, fragment);
    gl->glDeleteShader(vertex);
    gl->glDeleteShader(fragment);
    // Reached after every admitted build, linked or not, so each admitProgram that answered true
    // is followed by one programBuilt.
    CompilerRoom::programBuilt();
}

// If the build was put off or refused, mProgram is 0 and this leaves no program in use, instead of
// the one used before.
void GLShader::useProgram() {
    buildShader();
    Driver::GL()->glUseProgram(mProgram);
}

void GLShader::unuseProgram() { Driver::GL()->glUseProgram(0); }

// While the program is unbuilt the answer is -1 and is not remembered, so the real location is
// still found after the build. The string key is made only when the name is not in the map yet.
int GLShader::getUniformLocation(std::string_view name) {
    if (mProgram == 0) return -1;
    auto it = mUniformLocations.find(name);
    if (it != mUniformLocations.end()) return it->second;
    std::string key(name);
    const int location = Driver::GL()->glGetUniformLocation(mProgram, key.c_str());
    // A linked program never changes, so a missing uniform (one the compiler dropped as unused)
    // is remembered too: passes set their uniforms by name every frame.
    mUniformLocations.emplace(std::move(key), location);
    return location;
}

// Shares its map with addAttributeBinding, so a name bound there returns the requested location
// without asking GL, even if the program has no such attribute.
int GLShader::getAttributeLocation(std::string_view name) {
    if (mProgram == 0) return -1;
    auto it = mAttributeLocations.find(name);
    if (it != mAttributeLocations.end()) return it->second;
    std::string key(name);
    const int location = Driver::GL()->glGetAttribLocation(mProgram, key.c_str());
    // Unlike uniforms, a missing attribute is not remembered and is asked of the driver at each
    // call.
    if (location != -1) mAttributeLocations.emplace(std::move(key), location);
    return location;
}

// Every uniform setter: nothing when the program is not built or the uniform is not in it.
#define TL_UNIFORM_LOCATION_OR_RETURN(name)        \
    if (mProgram == 0) return;                     \
    const int location = getUniformLocation(name); \
    if (location == -1) return;

// Also the way a sampler gets its texture unit, see setUniformTexture.
void GLShader::setUniform1i(std::string_view name, int v0) {
    TL_UNIFORM_LOCATION_OR_RETURN(name)
    Driver::GL()->glUniform1i(location, v0);
}
void GLShader::setUniform2i(std::string_view name, int v0, int v1) {
    TL_UNIFORM_LOCATION_OR_RETURN(name)
    Driver::GL()->glUniform2i(location, v0, v1);
}
void GLShader::setUniform3i(std::string_view name, int v0, int v1, int v2) {
    TL_UNIFORM_LOCATION_OR_RETURN(name)
    Driver::GL()->glUniform3i(location, v0, v1, v2);
}
void GLShader::setUniform4i(std::string_view name, int v0, int v1, int v2, int v3) {
    TL_UNIFORM_LOCATION_OR_RETURN(name)
    Driver::GL()->glUniform4i(location, v0, v1, v2, v3);
}
void GLShader::setUniform1f(std::string_view name, float v0) {
    TL_UNIFORM_LOCATION_OR_RETURN(name)
    Driver::GL()->glUniform1f(location, v0);
}
void GLShader::setUniform2f(std::string_view name, float v0, float v1) {
    TL_UNIFORM_LOCATION_OR_RETURN(name)
    Driver::GL()->glUniform2f(location, v0, v1);
}
void GLShader::setUniform3f(std::string_view name, float v0, float v1, float v2) {
    TL_UNIFORM_LOCATION_OR_RETURN(name)
    Driver::GL()->glUniform3f(location, v0, v1, v2);
}
void GLShader::setUniform4f(std::string_view name, float v0, float v1, float v2, float v3) {
    TL_UNIFORM_LOCATION_OR_RETURN(name)
    Driver::GL()->glUniform4f(location, v0, v1, v2, v3);
}
void GLShader::setUniform2f(std::string_view name, const Vec2T<float>& v) {
    setUniform2f(name, v.x, v.y);
}
void GLShader::setUniform3f(std::string_view name, const Vec3T<float>& v) {
    setUniform3f(name, v.x, v.y, v.z);
}
void GLShader::setUniform4f(std::string_view name, const Vec4T<float>& v) {
    setUniform4f(name, v.x, v.y, v.z, v.w);
}
void GLShader::setUniform4f(std::string_view name, const ColorT<float>& color) {
    setUniform4f(name, color.r, color.g, color.b, color.a);
}
// In the array setters count is the number of array elements, not of single values: setUniform3iv
// with a count of 2 reads 6 ints.
void GLShader::setUniform1iv(std::string_view name, const int* values, int count) {
    TL_UNIFORM_LOCATION_OR_RETURN(name)
    Driver::GL()->glUniform1iv(location, count, values);
}
void GLShader::setUniform2iv(std::string_view name, const int* values, int count) {
    TL_UNIFORM_LOCATION_OR_RETURN(name)
    Driver::GL()->glUniform2iv(location, count, values);
}
void GLShader::setUniform3iv(std::string_view name, const int* values, int count) {
    TL_UNIFORM_LOCATION_OR_RETURN(name)
    Driver::GL()->glUniform3iv(location, count, values);
}
void GLShader::setUniform4iv(std::string_view name, const int* values, int count) {
    TL_UNIFORM_LOCATION_OR_RETURN(name)
    Driver::GL()->glUniform4iv(location, count, values);
}
void GLShader::setUniform1fv(std::string_view name, const float* values, int count) {
    TL_UNIFORM_LOCATION_OR_RETURN(name)
    Driver::GL()->glUniform1fv(location, count, values);
}
void GLShader::setUniform2fv(std::string_view name, const float* values, int count) {
    TL_UNIFORM_LOCATION_OR_RETURN(name)
    Driver::GL()->glUniform2fv(location, count, values);
}
void GLShader::setUniform3fv(std::string_view name, const float* values, int count) {
    TL_UNIFORM_LOCATION_OR_RETURN(name)
    Driver::GL()->glUniform3fv(location, count, values);
}
void GLShader::setUniform4fv(std::string_view name, const float* values, int count) {
    TL_UNIFORM_LOCATION_OR_RETURN(name)
    Driver::GL()->glUniform4fv(location, count, values);
}

// Expands each affine to a 3 x 3 matrix, stored column by column, so that x' = a*x + b*y + tx and
// y' = c*x + d*y + ty. With a, b, c, d = 1, 2, 3, 4 and tx, ty = 5, 6 the point (1, 1) goes to (8,
// 13). A null pointer or a count of 0 or less leaves the uniform as it was.
void GLShader::setUniformMatrix3f(std::string_view name, const AffineT<float>* affines, int count) {
    TL_UNIFORM_LOCATION_OR_RETURN(name)
    if (affines == nullptr || count <= 0) return;
    // Small arrays (the usual one or two matrices) stay on the stack.
    constexpr int kStackMatrices = 8;
    float stackValues[kStackMatrices * 9];
    std::unique_ptr<float[]> heapValues;
    float* values = stackValues;
    // Up to 8 matrices (72 floats) fit the stack array; the ninth needs 81 floats and moves the
    // whole array to the heap, freed on return.
    if (count > kStackMatrices) {
        heapValues.reset(new float[static_cast<size_t>(count) * 9]);
        values = heapValues.get();
    }
    for (int i = 0; i < count; ++i) {
        const AffineT<float>& m = affines[i];
        float* column = values + 9 * i;
        // The first column holds a and c, not a and b: the affine's rows are turned into columns
        // here, which is why the upload below asks for no transposing.
        column[0] = m.a;
        column[1] = m.c;
        column[2] = 0.0f;
        column[3] = m.b;
        column[4] = m.d;
        column[5] = 0.0f;
        column[6] = m.tx;
        column[7] = m.ty;
        column[8] = 1.0f;
    }
    Driver::GL()->glUniformMatrix3fv(location, count, GL_FALSE, values);
}

// The 16 floats are passed on as they lie in memory, and GL reads them as four columns.
void GLShader::setUniformMatrix4f(std::string_view name, const Mat4T<float>& matrix) {
    TL_UNIFORM_LOCATION_OR_RETURN(name)
    Driver::GL()->glUniformMatrix4fv(location, 1, GL_FALSE, matrix.data());
}

#undef TL_UNIFORM_LOCATION_OR_RETURN

// The texture is bound even when the program has no uniform of that name; only the last step is
// skipped then. The unit stays the active one afterwards.
void GLShader::setUniformTexture(std::string_view name, GLenum target, GLuint texture, int unit) {
    if (mProgram == 0) return;
    OpenGLSuite* gl = Driver::GL();
    // Has to come before the query and the bind, since both work on the active unit.
    gl->glActiveTexture(GL_TEXTURE0 + unit);
    // A texture bound again to the unit that holds it already still makes the driver store its
    // fragment state anew for the next draw, so the binding is read first (a read of context
    // state, no wait for the GPU).
    GLint bound = -1;
    // Only 2D bindings are read. For other targets bound stays -1, which matches no ordinary
    // texture name, so those are bound each time.
    if (target == GL_TEXTURE_2D) gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    if (bound != static_cast<GLint>(texture)) gl->glBindTexture(target, texture);
    // The sampler takes the plain unit number: for unit 2 the active texture is GL_TEXTURE0 + 2,
    // but the uniform gets 2.
    setUniform1i(name, unit);
}

// Takes float components only. With an array buffer bound, data is a byte offset into it,
// otherwise an address in client memory that must stay valid until the draw. The array stays
// enabled until disableVertexAttributeArray.
void GLShader::setAttribute(std::string_view name, int components, const void* data, int stride) {
    if (mProgram == 0) return;
    const int index = getAttributeLocation(name);
    if (index == -1) return;
    OpenGLSuite* gl = Driver::GL();
    gl->glEnableVertexAttribArray(index);
    gl->glVertexAttribPointer(index, components, GL_FLOAT, GL_FALSE, stride, data);
}

// Does not check the index against the program, unlike the form by name. A negative index, such as
// a failed lookup, is ignored.
void GLShader::setAttribute(int index, int components, GLenum type, const void* data, int stride) {
    if (mProgram == 0 || index < 0) return;
    OpenGLSuite* gl = Driver::GL();
    gl->glEnableVertexAttribArray(index);
    gl->glVertexAttribPointer(index, components, type, GL_FALSE, stride, data);
}

void GLShader::setAttribute1fv(std::string_view name, const void* data, int stride) {
    setAttribute(name, 1, data, stride);
}
void GLShader::setAttribute2fv(std::string_view name, const void* data, int stride) {
    setAttribute(name, 2, data, stride);
}
void GLShader::setAttribute3fv(std::string_view name, const void* data, int stride) {
    setAttribute(name, 3, data, stride);
}
void GLShader::setAttribute4fv(std::string_view name, const void* data, int stride) {
    setAttribute(name, 4, data, stride);
}
void GLShader::setAttribute1fv(int index, const void* data, int stride) {
    setAttribute(index, 1, GL_FLOAT, data, stride);
}
void GLShader::setAttribute2fv(int index, const void* data, int stride) {
    setAttribute(index, 2, GL_FLOAT, data, stride);
}
void GLShader::setAttribute3fv(int index, const void* data, int stride) {
    setAttribute(index, 3, GL_FLOAT, data, stride);
}
void GLShader::setAttribute4fv(int index, const void* data, int stride) {
    setAttribute(index, 4, GL_FLOAT, data, stride);
}
// glVertexAttribPointer turns the ints into floats without scaling, so 5 arrives as 5.0 and the
// shader has to declare the attribute as a float.
void GLShader::setAttribute1iv(int index, const void* data, int stride) {
    setAttribute(index, 1, GL_INT, data, stride);
}

// Undoes setAttribute for the same name. An array left enabled would still be read by later draws
// whose program uses that index.
void GLShader::disableVertexAttributeArray(std::string_view name) {
    if (mProgram == 0) return;
    const int index = getAttributeLocation(name);
    if (index == -1) return;
    Driver::GL()->glDisableVertexAttribArray(index);
}

void GLShader::disableVertexAttributeArray(int index) {
    if (mProgram == 0 || index < 0) return;
    Driver::GL()->glDisableVertexAttribArray(index);
}

// Shows the sources as they were given, without the version line and preamble that compile adds.
void GLShader::print() const {
    ZELogInfo("********** begin glsl shader **********");
    ZELogInfo("**********Vertex Shader:------->\n%s", mVertexSource.c_str());
    ZELogInfo("**********Fragment Shader:----->\n%s", mFragmentSource.c_str());
    ZELogInfo("********** end glsl shader **********");
}

void GLShader::dumpShaderError(GLuint shader, const char* label) const {
    // The extra zeroed byte keeps the text terminated at the full 512, and the log prints as empty
    // if the driver writes nothing.
    char log[kInfoLogLimit + 1] = {0};
    GLsizei length = 0;
    Driver::GL()->glGetShaderInfoLog(shader, kInfoLogLimit, &length, log);
    ZELogWarn("Shader %s error:\n%s\n", label, log);
}

// Called before mProgram is set, so the program name is passed in.
void GLShader::dumpProgramError(GLuint program) const {
    char log[kInfoLogLimit + 1] = {0};
    GLsizei length = 0;
    Driver::GL()->glGetProgramInfoLog(program, kInfoLogLimit, &length, log);
    ZELogWarn("Program error:\n%s\n", log);
}

}  // namespace Tolvane::Core
