/*
 * Draws the waveform of a sound file into an RGBA picture and can write such a picture as a PNG.
 * The file is first summarised by a thumbnail, normally on the cache's thread while the caller
 * waits, otherwise step by step on the calling thread. Only a fully loaded summary is drawn, one
 * pixel column per equal slice of time. An unusable size or an unreadable file gives no picture.
 */
#include "tolvane/TLAudioWaveform.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "Audio/AudioFileReader.h"
#include "Audio/AudioThumbnail.h"
#include "Audio/AudioThumbnailCache.h"
#include "Render/Common/WorkLimits.h"
#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Images/PngImageWriter.h"

using namespace Tolvane::Audio;
using Tolvane::Core::PictureKind;
using Tolvane::Core::WorkLimits;

namespace {

constexpr uint8_t kBackground[4] = {0x20, 0x20, 0x20, 0xFF};
constexpr uint8_t kWave[4] = {0x40, 0xC0, 0xFF, 0xFF};

// Maps level 1 to the top row and -1 to the bottom one: with height 101, levels 1, 0 and -1 give
// rows 0, 50 and 100. The clamp keeps louder samples inside the picture.
int rowOf(double level, int height) {
    const double v = std::clamp(level, -1.0, 1.0);
    return static_cast<int>(std::lround((1.0 - v) * (height - 1) / 2.0));
}

}  // namespace

std::optional<TLImage> TLAudioWaveform::draw(const std::string& audioPath, int width, int height) {
    // Checked before the file is opened and before the pixel buffer is sized from these numbers.
    const std::string unusable = WorkLimits::sizeProblem(PictureKind::kPicture, width, height);
    if (!unusable.empty()) {
        ZELogError("TLAudioWaveform: %s", unusable.c_str());
        return std::nullopt;
    }
    auto reader = std::make_unique<AudioFileReader>(audioPath);
    if (!reader->valid() || reader->lengthInSamples <= 0 || reader->sampleRate <= 0) {
        ZELogError("TLAudioWaveform: no readable sound in %s", audioPath.c_str());
        return std::nullopt;
    }
    // The listener's lock outlives the thumbnail, which tells the listener when it clears.
    std::mutex mutex;
    std::condition_variable changed;
    AudioThumbnailCache cache(1);
    AudioThumbnail thumbnail(kSamplesPerThumbSample, cache);
    thumbnail.setListener([&mutex, &changed](AudioThumbnail&) {
        // Taking the lock here keeps the notification from falling between the waiter's check and
        // its sleep, where it would be lost.
        std::lock_guard<std::mutex> lock(mutex);
        changed.notify_all();
    });
    const auto hash = static_cast<int64_t>(std::hash<std::string>()(audioPath));
    if (!thumbnail.setReader(reader.release(), hash)) {
        ZELogError("TLAudioWaveform: no readable sound in %s", audioPath.c_str());
        return std::nullopt;
    }
    if (cache.isThreadRunning()) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&thumbnail] { return thumbnail.isFullyLoaded(); });
    } else {
        // The system refused the cache's thread: the summary is read here instead, one step
        // after another, as that thread would read it.
        while (!thumbnail.isFullyLoaded() && cache.getNumClients() > 0 &&
               cache.getClient(0)->useTimeSlice() == 0) {
        }
        // The loop also ends when the cache has no client left or a step returns something other
        // than 0, so the summary may still be incomplete.
        if (!thumbnail.isFullyLoaded()) {
            ZELogError("TLAudioWaveform: the sound of %s cannot be read", audioPath.c_str());
            return std::nullopt;
        }
    }

    TLImage image;
    image.width = width;
    image.height = height;
    // Widening the first factor makes the whole product size_t, so it cannot overflow int.
    image.rgba.resize(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < image.rgba.size(); i += 4)
        std::copy(kBackground, kBackground + 4, &image.rgba[i]);
    const double length = thumbnail.getTotalLength();
    const int channels = thumbnail.getNumChannels();
    for (int x = 0; x < width; ++x) {
        // Both edges are computed from the column number, so neighbouring columns meet and no
        // rounding error builds up. For 10 s over 100 columns, column 3 covers 0.3 s to 0.4 s.
        const double from = length * x / width, to = length * (x + 1) / width;
        // Starting with the bounds inverted marks the column as empty. If no channel has data
        // there, highest stays below lowest and the column keeps its background.
        float lowest = 1.0f, highest = -1.0f;
        for (int c = 0; c < channels; ++c) {
            float low = 0, high = 0;
            thumbnail.getApproximateMinMax(from, to, c, low, high);
            if (high < low) continue;  // nothing stored there
            lowest = std::min(lowest, low);
            highest = std::max(highest, high);
        }
        if (highest < lowest) continue;
        const int top = rowOf(highest, height), bottom = rowOf(lowest, height);
        // Both ends are included, so a silent stretch with equal bounds still shows as a line one
        // pixel high.
        for (int y = top; y <= bottom; ++y) {
            std::copy(kWave, kWave + 4, &image.rgba[(static_cast<size_t>(y) * width + x) * 4]);
        }
    }
    return image;
}

bool TLAudioWaveform::writePng(const TLImage& image, const std::string& path) {
    // The buffer may be larger than the picture but not smaller, since the writer is given only a
    // pointer, the size and the row length.
    if (image.width < 1 || image.height < 1 ||
        image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4) {
        ZELogError("TLAudioWaveform: no picture to write");
        return false;
    }
    return Tolvane::Core::PngImageWriter::writeFile(image.rgba.data(), image.width, image.height,
                                                    static_cast<size_t>(image.width) * 4, path);
}
