// One GL program made from a vertex and a fragment source written once in a neutral GLSL style.
// Built lazily (first use, or the manager's commit) with a version line chosen for the current
// context and a fixed precision preamble, so the same text compiles on OpenGL ES 2, OpenGL ES 3
// and desktop GL. Uniforms and attributes are addressed by name; their locations are cached.
//
// Version line: GLSL ES 1.00 sources get "#version 100" on ES 3 and desktop GL 3.0+ contexts and
// none on older ones; GLSL 3 sources get "#version 300 es" on ES 3 and "#version 330" on desktop
// GL 3.3+, and elsewhere (ES 2) the program stays 0 with the error "Does Not support 330 shader"
// (tried again, and logged again, at every build attempt).
//
// A program whose compilation or link fails is kept all the same (GL then refuses to use it and
// its setters do nothing); the shader and program info logs are written once, at that build.
//
// No lock: setters run on the drawing thread, after useProgram (they do not make it current).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "Render/Foundation/Math/AffineT.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Math/Vec3T.h"
#include "Render/Foundation/Math/Vec4T.h"
#include "Render/GPU/GLBase.h"
#include "Render/GPU/GLHeaders.h"

namespace Tolvane::Core {

class GLShader : public GLBase {
public:
    GLShader(std::string vertexSource, std::string fragmentSource, bool useGLSL3);
    ~GLShader() override;

    GLShader(const GLShader&) = delete;
    GLShader& operator=(const GLShader&) = delete;

    // Replaces the sources; a program already built is not rebuilt.
    void setSource(std::string vertexSource, std::string fragmentSource, bool useGLSL3);
    // Binds the attribute to the location at the next build; an existing name keeps its first
    // location.
    void addAttributeBinding(const std::string& name, int32_t location);

    void buildShader();
    void useProgram();
    void unuseProgram();

    GLuint program() const { return mProgram; }
    // True once the program is built and linked; false before the build and after a failed one
    // (whose program is kept but draws nothing).
    bool linked() const { return mLinked; }
    bool useGLSL3() const { return mUseGLSL3; }
    const std::string& vertexSource() const { return mVertexSource; }
    const std::string& fragmentSource() const { return mFragmentSource; }

    // -1 when the program is not built or lacks the uniform; looked up once per name.
    int getUniformLocation(std::string_view name);
    int getAttributeLocation(std::string_view name);

    void setUniform1i(std::string_view name, int v0);
    void setUniform2i(std::string_view name, int v0, int v1);
    void setUniform3i(std::string_view name, int v0, int v1, int v2);
    void setUniform4i(std::string_view name, int v0, int v1, int v2, int v3);
    void setUniform1f(std::string_view name, float v0);
    void setUniform2f(std::string_view name, float v0, float v1);
    void setUniform3f(std::string_view name, float v0, float v1, float v2);
    void setUniform4f(std::string_view name, float v0, float v1, float v2, float v3);
    void setUniform2f(std::string_view name, const Vec2T<float>& v);
    void setUniform3f(std::string_view name, const Vec3T<float>& v);
    void setUniform4f(std::string_view name, const Vec4T<float>& v);
    void setUniform4f(std::string_view name, const ColorT<float>& color);
    void setUniform1iv(std::string_view name, const int* values, int count);
    void setUniform2iv(std::string_view name, const int* values, int count);
    void setUniform3iv(std::string_view name, const int* values, int count);
    void setUniform4iv(std::string_view name, const int* values, int count);
    void setUniform1fv(std::string_view name, const float* values, int count);
    void setUniform2fv(std::string_view name, const float* values, int count);
    void setUniform3fv(std::string_view name, const float* values, int count);
    void setUniform4fv(std::string_view name, const float* values, int count);
    // Each affine (a, b, tx, c, d, ty) as the 3x3 matrix with columns (a, c, 0), (b, d, 0),
    // (tx, ty, 1), all in one upload.
    void setUniformMatrix3f(std::string_view name, const AffineT<float>* affines, int count);
    void setUniformMatrix4f(std::string_view name, const Mat4T<float>& matrix);
    // Binds the texture to the unit (GL_TEXTURE0 + unit) and points the sampler at it.
    void setUniformTexture(std::string_view name, GLenum target, GLuint texture, int unit);

    // Float attributes of 1 to 4 components from client memory, or as offsets into the bound
    // array buffer when one is bound.
    void setAttribute1fv(std::string_view name, const void* data, int stride);
    void setAttribute2fv(std::string_view name, const void* data, int stride);
    void setAttribute3fv(std::string_view name, const void* data, int stride);
    void setAttribute4fv(std::string_view name, const void* data, int stride);
    void setAttribute1fv(int index, const void* data, int stride);
    void setAttribute2fv(int index, const void* data, int stride);
    void setAttribute3fv(int index, const void* data, int stride);
    void setAttribute4fv(int index, const void* data, int stride);
    void setAttribute1iv(int index, const void* data, int stride);
    void disableVertexAttributeArray(std::string_view name);
    void disableVertexAttributeArray(int index);

    void print() const;
    void dumpShaderError(GLuint shader, const char* label) const;
    void dumpProgramError(GLuint program) const;

    // The precision preamble put before every source (93 characters).
    static const char kPreamble[];

private:
    bool built() const { return mProgram != 0; }
    void setAttribute(std::string_view name, int components, const void* data, int stride);
    void setAttribute(int index, int components, GLenum type, const void* data, int stride);
    GLuint compile(GLenum kind, const char* versionLine, const std::string& source,
                   const char* label);

    bool mUseGLSL3;
    std::string mVertexSource;
    std::string mFragmentSource;
    GLuint mProgram = 0;
    bool mLinked = false;
    std::map<std::string, int32_t, std::less<>> mUniformLocations;
    std::map<std::string, int32_t, std::less<>> mAttributeLocations;
};

}  // namespace Tolvane::Core
