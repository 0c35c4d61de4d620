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
// A GLSL float literal of the value: always with a decimal point ("2.0", "-0.3", "0.005").
std::string EffectGlslFloat(double value);

}  // namespace Tolvane::Core
