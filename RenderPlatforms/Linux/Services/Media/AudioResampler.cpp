#include "RenderPlatforms/Linux/Services/Media/AudioResampler.h"

#include <array>
#include <vector>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "RenderPlatforms/Linux/Services/Media/FFmpegLibrary.h"

namespace Tolvane::Core {

namespace {

// The most channels libswresample converts (its SWR_CH_MAX).
constexpr int kMostChannels = 64;

// The map of every channel to itself; libswresample keeps the pointer for the context's life.
constexpr std::array<int, kMostChannels> identityMap() {
    std::array<int, kMostChannels> map{};
    for (int i = 0; i < kMostChannels; ++i) map[i] = i;
    return map;
}
constexpr std::array<int, kMostChannels> kChannelToItself = identityMap();

}  // namespace

SwrContext* createAudioResampler(const AVChannelLayout& inLayoutGiven, AVSampleFormat inFormat,
                                 int inRate, int outChannels, AVSampleFormat outFormat, int outRate,
                                 int* error) {
    if (!FFmpegLibrary::load()) {
        if (error) *error = AVERROR(ENOSYS);
        return nullptr;
    }
    AVChannelLayout inLayout{};  // zeroed: av_channel_layout_copy first frees what dst holds
    if (inLayoutGiven.order == AV_CHANNEL_ORDER_UNSPEC ||
        ffmpeg().av_channel_layout_copy(&inLayout, &inLayoutGiven) < 0)
        ffmpeg().av_channel_layout_default(&inLayout, inLayoutGiven.nb_channels);
    AVChannelLayout outLayout{};
    ffmpeg().av_channel_layout_default(&outLayout, outChannels);
    SwrContext* swr = nullptr;
    int r = ffmpeg().swr_alloc_set_opts2(&swr, &outLayout, outFormat, outRate, &inLayout, inFormat,
                                         inRate, 0, nullptr);
    const int inChannels = inLayout.nb_channels;
    ffmpeg().av_channel_layout_uninit(&inLayout);
    ffmpeg().av_channel_layout_uninit(&outLayout);
    if (r >= 0) r = ffmpeg().av_opt_set_double(swr, "rematrix_maxval", 1.0, 0);
    if (r >= 0 && inChannels == 1 && outChannels > 1) {
        const std::vector<double> copyToAll(static_cast<size_t>(outChannels), 1.0);
        r = ffmpeg().swr_set_matrix(swr, copyToAll.data(), 1);
    }
    // Every channel is mapped to itself, which changes no sample: libswresample (5.1) does not
    // check the one allocation of a context that only converts the sample format, so where
    // memory has run out it reports such a context ready and its first conversion divides by
    // zero. With a channel map the context is made the general way, whose every allocation is
    // checked: a failure there is an error from swr_init.
    if (r >= 0) r = ffmpeg().swr_set_channel_mapping(swr, kChannelToItself.data());
    if (r >= 0) r = ffmpeg().swr_init(swr);
    if (r < 0) {
        ffmpeg().swr_free(&swr);
        if (error) *error = r;
        return nullptr;
    }
    return swr;
}

}  // namespace Tolvane::Core
