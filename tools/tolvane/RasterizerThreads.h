// How many threads Mesa's software rasterizer (llvmpipe) draws with, chosen by the size of the
// frames the process will draw. llvmpipe reads LP_NUM_THREADS once, when the first GL display is
// opened, so the choice is made before any GL use. Its threads pay off on large frames, whose
// pixels bound the drawing; a small frame is a few of its 64 x 64 tiles, and handing each batch
// to the threads and waiting for them costs more than rasterizing it on the drawing thread.
#pragma once

namespace TolvaneHost {

class RasterizerThreads {
public:
    // Frames of at most this many pixels (256 x 256, sixteen tiles) are rasterized on the
    // drawing thread.
    static constexpr long long kSmallFramePixels = 256 * 256;

    // The count for frames of width x height on a machine of `cores`: 0 (the drawing thread
    // rasterizes) for small frames and below four cores, half the cores otherwise (an export's
    // encoder keeps the other half).
    static int forFrames(int width, int height, unsigned cores);
    // Sets LP_NUM_THREADS to forFrames on this machine unless the environment sets it already
    // (a value the user gave wins); the count in force.
    static int choose(int width, int height);
};

}  // namespace TolvaneHost
