/*
 * Turns compositor settings into a finished movie, either by copying the input's streams or by
 * encoding every output frame again. Encoding checks the settings and opens all inputs before the
 * writer, then splits the work: a producer thread decodes, warps and watermarks pictures into a
 * small ring, while the calling thread takes them out, encodes them and writes the sound slightly
 * ahead. The ring, the failure flag and its reason are what the two threads share. Each way out
 * after the producer has started stops the ring and joins the thread before the writer is finished
 * or cancelled.
 */
#include "RenderPlatforms/Linux/Services/Compositor/CompositionExporter.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/ThreadStart.h"
#include "RenderPlatforms/Linux/Services/Compositor/AudioMixer.h"
#include "RenderPlatforms/Linux/Services/Compositor/FrameTransformer.h"
#include "RenderPlatforms/Linux/Services/Compositor/WatermarkOverlay.h"
#include "RenderPlatforms/Linux/Services/Media/FrameRing.h"
#include "RenderPlatforms/Linux/Services/Media/MovieRemuxer.h"
#include "RenderPlatforms/Linux/Services/Media/MovieWriter.h"
#include "RenderPlatforms/Linux/Services/Media/ResourceShortage.h"
#include "RenderPlatforms/Linux/Services/Media/VideoReader.h"
#include "tolvane/TLCommon.h"

namespace Tolvane::Core {
namespace {

// Audio is written this far ahead of the picture, so the muxer interleaves without holding
// many packets back.
constexpr int kAudioLeadSamples = AudioMixer::kSampleRate / 4;
constexpr int kAudioBlock = 1024;
// Pictures in flight between the producing and the encoding thread.
constexpr int kRingSlots = 3;

// Guards the status and the count together, so a run cannot pair a new count with an old status.
std::mutex gInjectionMutex;
ExportStatus gInjectedStatus = ExportStatus::Failed;
int gInjectedCount = 0;

// Uses up one injected failure. When none is left, status stays unset, so run() must assign it in
// each of its other branches.
bool takeInjectedFailure(ExportStatus& status) {
    std::lock_guard<std::mutex> lock(gInjectionMutex);
    if (gInjectedCount <= 0) return false;
    --gInjectedCount;
    status = gInjectedStatus;
    return true;
}

bool cancelled(const std::atomic<bool>* cancel) { return cancel != nullptr && cancel->load(); }

// Logs why an export failed; the status given.
ExportStatus failure(const std::string& why, ExportStatus status) {
    TLCommon::printLog("Export video error: " + why, 5);
    return status;
}

}  // namespace

void CompositionExporter::injectFailureForTesting(ExportStatus status, int count) {
    std::lock_guard<std::mutex> lock(gInjectionMutex);
    gInjectedStatus = status;
    gInjectedCount = count;
}

bool CompositionExporter::copiesStreams(const CompositorSettings& s) {
    const bool wholeRange =
        s.timeRange.start == MediaTime(0, 1) && s.timeRange.duration >= s.inputDuration;
    const bool ownSize =
        int(s.renderWidth) == s.naturalWidth && int(s.renderHeight) == s.naturalHeight;
    // Without any input volumes this stays true, so a silent input can still be copied.
    bool soundUnchanged = true;
    for (float v : s.inputVolumes) soundUnchanged = soundUnchanged && v == 1.0f;
    return wholeRange && ownSize && s.renderTransform == s.preferredTransform &&
           s.watermarks.empty() && s.musics.empty() && soundUnchanged;
}

// Only a refused stream copy, or an injected status, can yield FailedRetryable; encode() reports
// its own failures as Failed, so a caller that retries by encoding does not loop on them.
ExportStatus CompositionExporter::run(const CompositorSettings& settings, int presetValue,
                                      const std::atomic<bool>* cancel, const Progress& progress,
                                      std::string* why) {
    std::string reason;
    ExportStatus status;
    const ExportPreset preset = ExportPresets::fromValue(presetValue);
    if (takeInjectedFailure(status)) {
        reason = "a failure injected by a test";
    } else if (preset == ExportPreset::Passthrough && copiesStreams(settings)) {
        if (MovieRemuxer::copy(settings.input, settings.output, settings.metaString, reason,
                               cancel)) {
            status = ExportStatus::Completed;
            if (progress) progress(1.0);
        } else {
            // The copy returns false for a cancel as well as for an error, so the flag is looked
            // at to tell them apart; a cancel is not logged as an error.
            status = cancelled(cancel) ? ExportStatus::Cancelled
                                       : failure(reason, ExportStatus::FailedRetryable);
        }
    } else {
        status = encode(settings, preset, cancel, progress, reason);
    }
    if (why != nullptr) *why = status == ExportStatus::Completed ? std::string() : reason;
    return status;
}

ExportStatus CompositionExporter::encode(const CompositorSettings& settings, ExportPreset preset,
                                         const std::atomic<bool>* cancel, const Progress& progress,
                                         std::string& why) {
    // Every failure below keeps its reason in why and logs it.
    const auto fail = [&why](const std::string& reason) {
        why = reason;
        return failure(why, ExportStatus::Failed);
    };
    const double length = settings.timeRange.duration.seconds();
    // Sizes lose their fraction and are rounded down to even: 721.9 becomes 721, then 720.
    // Anything below 2 becomes 0 and is refused below.
    const int width = int(settings.renderWidth) & ~1;
    const int height = int(settings.renderHeight) & ~1;
    const int fps = settings.frameRate > 0 ? settings.frameRate : 30;
    // Written as !(length > 0) so that a NaN length is refused too.
    if (!(length > 0) || settings.timeRange.start < MediaTime(0, 1) || width < 2 || height < 2) {
        return fail("empty or negative range, or no output size");
    }
    // The output's frames are sized and counted against the table of limits before anything is
    // allocated for them.
    std::string tooMuch = WorkLimits::sizeProblem(PictureKind::kVideo, width, height);
    if (tooMuch.empty()) tooMuch = WorkLimits::lengthProblem(fps, std::llround(length * fps));
    if (!tooMuch.empty()) return fail(tooMuch);
    VideoReader reader;
    if (!reader.open(settings.input)) {
        const std::string& detail = reader.openError();
        return fail("cannot read " + settings.input + (detail.empty() ? "" : ": " + detail));
    }
    FrameTransformer transformer;
    if (!transformer.configure(settings.renderTransform, width, height))
        return fail("unusable output transform");
    // A watermark that cannot be decoded fails the export before anything is written, rather
    // than being left out of the video.
    WatermarkOverlay watermarks;
    if (!watermarks.prepare(settings.watermarks, width, height, settings.timeRange.duration, fps,
                            PixelFormat::BGRA))
        return fail("a watermark cannot be decoded");

    const int64_t totalSamples = std::llround(length * AudioMixer::kSampleRate);
    AudioMixer mixer;
    // Every sound track of the input at its own volume; 0 or less leaves the track out.
    for (size_t k = 0; reader.info().hasAudio && k < settings.inputVolumes.size(); ++k) {
        if (settings.inputVolumes[k] <= 0) continue;
        mixer.addSource({settings.input, settings.timeRange.start, MediaTime(0, 1),
                         settings.timeRange.duration, settings.inputVolumes[k],
                         static_cast<int>(k)});
    }
    for (const MusicSegment& segment : settings.musics) {
        // A segment reaching past the output's end is cut there; the file's end cuts it too.
        MediaTime duration = segment.musicRange.duration;
        // In a 10 s output, a 5 s segment starting at 8 s has 2 s of room and is cut to that; one
        // starting at 12 s has -2 s and is skipped.
        const MediaTime room = subtractMediaTimes(settings.timeRange.duration, segment.startTime);
        if (duration > room) duration = room;
        if (duration <= MediaTime(0, 1)) continue;
        mixer.addSource({segment.path, segment.musicRange.start, segment.startTime, duration,
                         segment.volume, segment.track});
    }

    MovieWriterSettings out;
    out.container = MovieContainer::MP4;
    out.width = width;
    out.height = height;
    out.frameRate = fps;
    out.description = settings.metaString;
    // Read after all sources were added: if none could be opened, the movie gets no sound track
    // and the audio steps below do nothing.
    out.audio = mixer.sourceCount() > 0;
    ExportPresets::apply(preset, out);
    MovieWriter writer;
    // From here on output may exist, so later failures must cancel the writer; the ones above can
    // simply return.
    if (!writer.open(settings.output, out)) return fail(writer.errorMessage());

    // A partly covered last frame still counts: 2.01 s at 30 fps is 60.3, so 61 frames. The 1e-6
    // keeps rounding noise from adding one, as 60.0000000001 stays 60, and a very short range
    // still gets one frame.
    const int64_t frames = std::max<int64_t>(1, int64_t(std::ceil(length * fps - 1e-6)));
    const double start = settings.timeRange.start.seconds();
    std::vector<float> audio(size_t(kAudioBlock) * AudioMixer::kChannels);
    int64_t audioWritten = 0;
    // Writes sound in blocks up to the given sample, the last one shorter. Up to 12495 from the
    // start, that is 12 blocks of 1024 and one of 207. audioWritten only grows, which gives the
    // mixer its windows in order.
    auto writeAudioUntil = [&](int64_t until) {
        until = std::min(until, totalSamples);
        while (out.audio && audioWritten < until) {
            const int count = int(std::min<int64_t>(kAudioBlock, until - audioWritten));
            mixer.mix(audioWritten, count, audio.data());
            if (!writer.appendAudio(audio.data(), count,
                                    MediaTime(audioWritten, AudioMixer::kSampleRate)))
                return false;
            audioWritten += count;
        }
        return true;
    };

    // The producer decodes, warps and watermarks frame k + 1 while frame k is being encoded.
    FrameRing<PixelBuffer> ring(kRingSlots);
    std::atomic<bool> produceFailed{false};
    std::string produceWhy;  // written by the producer before produceFailed is set
    std::thread producer;
    // Runs on the producer thread, which alone uses the reader, transformer and watermarks from
    // now on; the writer and mixer stay with the calling thread. It captures locals by reference,
    // so encode() must join it before returning.
    const auto produce = [&] {
        SampleBuffer sample;
        PixelBuffer drawn;  // the input frame at the output size
        bool haveFrame = false;
        for (int64_t k = 0; k < frames; ++k) {
            const double t = double(k) / fps;
            const VideoReader::FrameResult result = reader.readFrameAt(start + t, sample);
            if (result == VideoReader::FrameResult::Error) {
                produceWhy = "cannot decode " + settings.input;
                produceFailed = true;
                break;
            }
            // When the output rate is higher than the input's, the same picture is shown again and
            // the earlier drawing is reused instead of being warped a second time.
            const bool fresh = result == VideoReader::FrameResult::NewFrame || !haveFrame;
            const bool direct =
                transformer.passesUnchanged(sample.pixels.width(), sample.pixels.height());
            if (fresh && !direct && !transformer.draw(sample.pixels, drawn)) {
                produceWhy = "cannot draw frame " + std::to_string(k) + ": out of memory";
                produceFailed = true;
                break;
            }
            haveFrame = true;
            PixelBuffer* slot = ring.acquire();
            // No slot means the encoding side has stopped the ring. That is no producer failure,
            // so the flag stays clear.
            if (slot == nullptr) break;
            // Copied because the watermarks are blended in place: blending into the source picture
            // would stack them up each time that picture is repeated.
            if (!slot->copyFrom(direct ? sample.pixels : drawn)) {
                produceWhy = "cannot draw frame " + std::to_string(k) + ": out of memory";
                produceFailed = true;
                break;
            }
            watermarks.blend(*slot, t);
            ring.publish();
        }
        // Reached from every way out of the loop, so the encoding side learns that no more
        // pictures follow.
        ring.close();
    };
    std::string startFailure;
    const bool producing = StartThread(producer, "compositor's frame", produce, &startFailure);
    if (!producing) {
        writer.cancel();
        return fail(ResourceShortage::threadRefusal(startFailure));
    }
    bool failed = false;
    bool stopped = false;
    for (int64_t k = 0; k < frames; ++k) {
        if (cancelled(cancel)) {
            stopped = true;
            break;
        }
        const PixelBuffer* frame = ring.take();
        // The ring ended before the last frame. The reason is with the producer and is picked up
        // after the join.
        if (frame == nullptr) {
            failed = true;
            break;
        }
        const bool appended = writer.appendVideoFrame(*frame, MediaTime(k, fps));
        ring.release();
        // Multiplying before dividing keeps the rounding from adding up: at 24 fps the second
        // frame ends at 3675, not at twice 1837. At 30 fps the first frame asks for 1470 + 11025 =
        // 12495 samples.
        if (!appended ||
            !writeAudioUntil(((k + 1) * AudioMixer::kSampleRate) / fps + kAudioLeadSamples)) {
            fail(writer.errorMessage());
            failed = true;
            break;
        }
        if (progress) progress(double(k + 1) / double(frames));
    }
    // Must come before the join: the producer may be waiting for a free slot that nobody will
    // release any more.
    ring.stop();
    producer.join();
    if (stopped || failed || produceFailed) {
        writer.cancel();
        // A cancel wins over a failure seen at the same time. A producer failure is logged here
        // and replaces the reason; a writer failure was already logged in the loop.
        if (stopped) return ExportStatus::Cancelled;
        return produceFailed ? fail(produceWhy) : ExportStatus::Failed;
    }
    if (!writeAudioUntil(totalSamples) || !writer.finish(settings.timeRange.duration)) {
        // The message is taken before cancel() so that it still describes the failed step.
        const ExportStatus status = fail(writer.errorMessage());
        writer.cancel();
        return status;
    }
    return ExportStatus::Completed;
}

}  // namespace Tolvane::Core
