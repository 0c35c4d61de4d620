/*
 * Copies the sound of one media file into a new file in a single loop: the reader decodes a block,
 * the writer takes it, and a running frame count gives each block its time. One format value,
 * taken from the encoder's constants, sets up both ends, so no conversion is needed between them.
 * Once the writer is open, a failure inside or just after the loop cancels it before returning.
 */
#include "RenderPlatforms/Linux/Services/Reverse/SoundTrackExtractor.h"

#include "RenderPlatforms/Linux/Services/Media/AudioReader.h"
#include "RenderPlatforms/Linux/Services/Media/AudioTrackEncoder.h"
#include "RenderPlatforms/Linux/Services/Media/MovieWriter.h"
#include "RenderPlatforms/Linux/Services/Media/SampleBuffer.h"

namespace Tolvane::Core {

bool SoundTrackExtractor::write(const std::string& inputPath, const std::string& outputPath,
                                std::string& error) {
    AudioFormat format;
    format.sampleRate = AudioTrackEncoder::kSampleRate;
    format.channels = AudioTrackEncoder::kChannels;
    format.sampleFormat = AudioSampleFormat::Float32;
    AudioReader reader;
    if (!reader.open(inputPath, format)) {
        error = "no readable sound track in " + inputPath;
        return false;
    }
    MovieWriterSettings settings;
    settings.container = MovieContainer::M4A;
    settings.video = false;
    settings.audio = true;
    settings.audioInputSampleRate = format.sampleRate;
    settings.audioInputChannels = format.channels;
    MovieWriter writer;
    if (!writer.open(outputPath, settings)) {
        error = "cannot start " + outputPath + ": " + writer.errorMessage();
        return false;
    }
    SampleBuffer block;
    int64_t written = 0;
    while (reader.readNext(block)) {
        const auto* samples = reinterpret_cast<const float*>(block.pcm.data());
        // The time is the count of frames already written over the sample rate, so blocks follow
        // without gaps: after 2048 frames at 44100 Hz the next block starts at about 46 ms.
        if (!writer.appendAudio(samples, block.frameCount, MediaTime(written, format.sampleRate))) {
            error = "writing " + outputPath + " failed: " + writer.errorMessage();
            writer.cancel();
            return false;
        }
        written += block.frameCount;
    }
    // readNext returns false both at the end and on an error, so failed() tells them apart. A
    // track that gave no frames counts as a failure too.
    if (reader.failed() || written == 0) {
        error = "the sound of " + inputPath + " could not be decoded";
        writer.cancel();
        return false;
    }
    if (!writer.finish()) {
        error = "cannot complete " + outputPath + ": " + writer.errorMessage();
        return false;
    }
    return true;
}

}  // namespace Tolvane::Core
