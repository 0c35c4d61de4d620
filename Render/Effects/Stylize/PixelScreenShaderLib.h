// The program of the pixel screen (PixelScreenEffect): a vertex stage that hands the texture
// coordinate on as it stands ("uv"; the fragment stage flips its reads by "t_flip") and the
// shadow-mask fragment stage: scan lines with interlacing, a per-colour scanline and
// shadow-mask pattern, washout, vignette and barrel curvature.
#pragma once

namespace Tolvane::Core {

struct PixelScreenShaderLib {
    static const char* VertexShader();
    static const char* ShadowMaskFragmentShader();
};

}  // namespace Tolvane::Core
