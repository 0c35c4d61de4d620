// Pieces of generated programs. A .glsl file may hold several named pieces, each starting at a
// line "// @piece NAME" and running to the next such line (or the end); a program is assembled
// from pieces and from numbers put in place of tokens of a piece. Assembly is plain text work:
// no GL.
#pragma once

#include <string>

namespace Tolvane::Core {

// The piece of that name in the text, without its marker line; empty when there is none.
std::string EffectGlslPiece(const char* text, const std::string& name);
// Every occurrence of token replaced by value.
void EffectReplaceToken(std::string& text, const std::string& token, const std::string& value);
// The largest magnitude a generated literal holds: well inside the float range, so that no
// rounding of its digits goes beyond it.
constexpr double kMaxGlslLiteral = 1e38;
// A GLSL float literal of the value with that many significant digits (%g style): always with a
// decimal point or an exponent ("2.0", "-0.3", "0.005", "1e+38"). A value that is not a number
// is written as 0.0 and one beyond kMaxGlslLiteral (infinities too) as that bound, so that no
// generated program holds "nan" or "inf".
std::string EffectGlslFloat(double value, int digits = 9);

}  // namespace Tolvane::Core
