// bench_effects rows of the 3D mesh effects: one per match name. The bench tree has no
// composition, so the faces show the tree's transparent picture: the rows time the camera,
// sorting, upload and drawing of the mesh.
#include "EffectBench.h"

using namespace Tolvane::Core;
using namespace TolvaneBench;

TL_EFFECT_BENCH(SimpleBox, "ZE_Simple_Box",
                [](RenderEffect& e) { SetBenchParameter(e, "ZE_Simple_Box-0046", 30.0); });
TL_EFFECT_BENCH(SimpleCylinder, "ZE_Simple_Cylinder", [](RenderEffect& e) {
    SetBenchParameter(e, "ZE_Simple_Cylinder-0002", 200.0);
    SetBenchParameter(e, "ZE_Simple_Cylinder-0003", 300.0);
    SetBenchParameter(e, "ZE_Simple_Cylinder-0004", 64.0);
    SetBenchParameter(e, "ZE_Simple_Cylinder-0005", 16.0);
});
