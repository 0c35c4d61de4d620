// GLSL of the GPU layer's own passes, compiled into the library from the sibling .glsl files.
#pragma once

// The declarations give C++ code the text of each shader as a constant character array with
// external linkage. A namespace-scope const array is internal to its source file by default in
// C++, so each definition needs this extern declaration in view or an extern of its own, under
// exactly the same name. The bounds are left open, so sizeof cannot be applied to these arrays
// through this header.
extern const char Render_GPU_Shaders_FlipVertex_glsl[];
extern const char Render_GPU_Shaders_FlipVertexLowp_glsl[];
extern const char Render_GPU_Shaders_CopyFragment_glsl[];
extern const char Render_GPU_Shaders_BackgroundFragment_glsl[];
extern const char Render_GPU_Shaders_DivideAlphaFragment_glsl[];
extern const char Render_GPU_Shaders_LocalBlendVertex_glsl[];
extern const char Render_GPU_Shaders_LocalBlendFragment_glsl[];
extern const char Render_GPU_Shaders_FXAAVertex_glsl[];
extern const char Render_GPU_Shaders_FXAAFragment_glsl[];
extern const char Render_GPU_Shaders_AreaBlendVertex_glsl[];
extern const char Render_GPU_Shaders_BlendPassVertex_glsl[];
extern const char Render_GPU_Shaders_BlendPass2Vertex_glsl[];
extern const char Render_GPU_Shaders_BlendPassFragment_glsl[];
extern const char Render_GPU_Shaders_BlendPass2Fragment_glsl[];
extern const char Render_GPU_Shaders_GlowBlendVertex_glsl[];
extern const char Render_GPU_Shaders_GlowBlendFragment_glsl[];
extern const char Render_GPU_Shaders_GlowMergeVertex_glsl[];
extern const char Render_GPU_Shaders_GlowMergeFragment_glsl[];
extern const char Render_GPU_Shaders_CompositeVertex_glsl[];
extern const char Render_GPU_Shaders_CompositeFragment_glsl[];
extern const char Render_GPU_Shaders_TrackMatte_glsl[];
extern const char Render_GPU_Shaders_StraightOver_glsl[];
