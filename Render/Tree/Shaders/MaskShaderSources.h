// GLSL of the mask painter, compiled into the library from the sibling .glsl files.
#pragma once

extern const char Render_Tree_Shaders_MaskPainterVertex_glsl[];
extern const char Render_Tree_Shaders_MaskPainterNoSourceFragment_glsl[];
extern const char Render_Tree_Shaders_MaskPainterSourceFragment_glsl[];
