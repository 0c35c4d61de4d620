// GLSL of the track matte effect, compiled into the library from the sibling .glsl files.
#pragma once

extern const char Render_Tree_Shaders_TrackMatteVertex_glsl[];
extern const char Render_Tree_Shaders_TrackMatteFragment_glsl[];
