// A Bodymovin file whose main composition shows a square precomposition declared far larger than
// what shows of it, so that its pictures hold a window of it. The innermost precomposition holds,
// about its centre c: a red 60 x 60 square at c and a green ring of radius 100 stroked 8 wide,
// and as asked a masked blue shape layer, a masked yellow solid, a white square under a round
// alpha matte, and the text "Ag" (DejaVu Sans Mono, 40 px, the font at fonts/mono.ttf of the
// template). Each precomposition but the innermost shows the next one, its centre on its own
// centre, turned `turn` degrees. The main composition shows the outermost through a layer whose
// anchor is the precomposition's centre, at `x`, `y`, turned `rotation` degrees and scaled
// `scale` percent, with an elliptical mask of radii 150 x 110 about the centre when asked.
//
// With `nulls`, the file is rigged as After Effects exports rigs: the layer showing each
// precomposition and every shape layer of the innermost one hang from a chain of two null
// layers, the first turned 45 degrees about where the layer lies and the second turned back, so
// each lands where it lands without them.
//
// With `whole`, every precomposition also holds a 3D null layer: it draws nothing, and the
// precompositions are drawn whole, the picture to compare the windowed one with. Ten frames at
// 10 fps; the layer showing the outermost moves `drift` px right over them.
#pragma once

#include <string>

namespace TolvaneTest {

struct WindowedPrecomp {
    int mainWidth = 160;
    int mainHeight = 120;
    int size = 4000;
    int levels = 1;
    double turn = 7.0;
    double x = 80.0;
    double y = 60.0;
    double rotation = 0.0;
    double scale = 100.0;
    double drift = 0.0;
    bool layerMask = false;
    bool maskedShape = false;
    bool maskedSolid = false;
    bool matte = false;
    bool text = false;
    bool whole = false;
    bool nulls = false;
};

// data.json of the file.
std::string WindowedPrecompJson(const WindowedPrecomp& file);

}  // namespace TolvaneTest
