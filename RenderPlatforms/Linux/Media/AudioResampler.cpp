/*
 * Creates an initialised libswresample context that converts sample format, rate and channel
 * count; the caller owns it, and a failure gives null with the FFmpeg code in error.
 */
#include "RenderPlatforms/Linux/Media/AudioResampler.h"

#include <vector>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace Tolvane::Core {

SwrContext* createAudioResampler(const AVChannelLayout& inLayoutGiven, AVSampleFormat inFormat, int inRate,
                                 int outChannels, AVSampleFormat outFormat, int outRate, int* error)
{
    // Zeroed first: av_channel_layout_copy releases what the target holds, and a stack value's
    // garbage would be freed as a custom channel map.
    AVChannelLayout inLayout{};
    if (inLayoutGiven.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_copy(&inLayout, &inLayoutGiven) < 0)
        av_channel_layout_default(&inLayout, inLayoutGiven.nb_channels);
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, outChannels);
    SwrContext* swr = nullptr;
    int r = swr_alloc_set_opts2(&swr, &outLayout, outFormat, outRate, &inLayout, inFormat, inRate, 0, nullptr);
    const int inChannels = inLayout.nb_channels;
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    // A limit of 1.0 scales the mixing matrix down so that summed channels do not clip. Options
    // count only if set before swr_init.
    if (r >= 0)
        r = av_opt_set_double(swr, "rematrix_maxval", 1.0, 0);
    // Mono goes to each output at full gain. The matrix has a row per output and a column per
    // input, hence the stride of 1: for stereo it is {1.0, 1.0}.
    if (r >= 0 && inChannels == 1 && outChannels > 1) {
        const std::vector<double> copyToAll(static_cast<size_t>(outChannels), 1.0);
        r = swr_set_matrix(swr, copyToAll.data(), 1);
    }
    if (r >= 0)
        r = swr_init(swr);
    if (r < 0) {
        swr_free(&swr);
        if (error)
            *error = r;
        return nullptr;
    }
    return swr;
}

}  // namespace Tolvane::Core
