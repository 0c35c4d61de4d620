#include "tolvane/TLTemplatePlayer.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <future>
#include <mutex>
#include <utility>

#include "Audio/AudioTrackManager.h"
#include "Camera/CameraSourceProvider.h"
#include "Camera/CameraTemplateManager.h"
#include "Render/Foundation/AllocationFailure.h"
#include "Render/Foundation/TimeDuration.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/Foundation/Unique.h"
#include "Render/GPU/GLContextPool.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/VideoSourceProvider.h"
#include "Render/Tree/Compositions/RenderThread.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "RenderPlatforms/Linux/Services/Compositor/MusicSegmentPlanner.h"
#include "RenderPlatforms/Linux/Services/Media/PixelBuffer.h"
#include "RenderPlatforms/Linux/Services/Media/TempDirectory.h"
#include "RenderPlatforms/Linux/Services/Player/AudioRecord.h"
#include "RenderPlatforms/Linux/Services/Player/DisplayLink.h"
#include "RenderPlatforms/Linux/Services/Player/FilePlacement.h"
#include "RenderPlatforms/Linux/Services/Player/FrameSync.h"
#include "RenderPlatforms/Linux/Services/Player/PreviewRecording.h"
#include "RenderPlatforms/Linux/Services/Player/SoundClockWatch.h"
#include "RenderPlatforms/Linux/Services/Video/OffscreenFrameTarget.h"
#include "tolvane/MainQueue.h"
#include "tolvane/TLCamera.h"
#include "tolvane/TLCommon.h"
#include "tolvane/TLVideoCompositor.h"

using namespace Tolvane::Core;
using Tolvane::Audio::AudioTrackManager;

namespace {

constexpr int kErrorLevel = 5;
constexpr char kDisplayThreadName[] = "com.tl.display.task";
constexpr char kRecordFileName[] = "temp_video.mp4";
constexpr char kMixedFileName[] = "temp_video_with_audio.mp4";
constexpr char kMicrophoneFileName[] = "tempAudioRecord.wav";
// What a frame that cannot be drawn says when its own text cannot be built.
constexpr char kDrawFailedText[] = "cannot draw a frame: out of memory";
constexpr char kStarvedText[] = "the display link could queue no frame: out of memory";
// A play that shows no new frame for this long, its ticks running, is ended: nothing it waits
// for has come (the picture holds for a sound clock that runs but never reaches it).
constexpr double kNoFrameSeconds = 2.0;
// What such a play says when its own text cannot be built.
constexpr char kNoFrameText[] = "no new frame for 2 s: the picture waits for the sound";
// Room kept for the text of a frame that cannot be drawn.
constexpr size_t kFailureRoom = 256;
// The highest-quality export preset of the video compositor.
constexpr int kMixPreset = 2;

// Receives the device's sound blocks for the player; owned by the player's state, so a block
// arriving while the player goes away never reaches a destroyed object.
class SoundTap : public TLAudioPlayerDelegate {
public:
    explicit SoundTap(std::function<void(const float*, unsigned, unsigned)> sink)
        : mSink(std::move(sink)) {}
    void playCallback(const float* samples, unsigned frames, unsigned channels) override {
        mSink(samples, frames, channels);
    }

private:
    std::function<void(const float*, unsigned, unsigned)> mSink;
};

}  // namespace

struct TLTemplatePlayer::State {
    State(const std::shared_ptr<TLTemplate>& t, double viewWidth, double viewHeight)
        : tlTemplate(t),
          view(std::make_shared<TLPlayerView>(viewWidth, viewHeight)),
          tap(std::make_shared<SoundTap>(
              [this](const float* samples, unsigned frames, unsigned channels) {
                  onSound(samples, frames, channels);
              })) {
        drawFailure.reserve(kFailureRoom);
    }

    int videoWidth() const { return std::max(0, tlTemplate->getOutputWidth()) & ~1; }
    int videoHeight() const { return std::max(0, tlTemplate->getOutputHeight()) & ~1; }
    double fps() const {
        RenderContext* ctx = context.load();
        return ctx != nullptr ? ctx->frameRate() : static_cast<double>(tlTemplate->frameRate());
    }

    // Display thread.
    bool setupContext();
    bool addVideoLayer(RenderContext* ctx);
    std::shared_ptr<CameraSourceProvider> makeCameraSource();
    bool addCameraLayer(RenderContext* ctx);
    bool addCameraSource(RenderContext* ctx);
    // Shows the provider in a layer of the whole length over black (a video or camera handle).
    bool addProviderLayer(RenderContext* ctx,
                          const std::shared_ptr<BaseVideoSourceProvider>& provider);
    void clearContext();
    // False, with the error set, when the display link's timer cannot be started.
    bool setupDisplayLink();
    // The display link could queue no frame for a while: the play ends, drawFailure says why.
    void linkStarved();
    // Draws and presents the current frame and, while playing, steps on; a frame that cannot be
    // drawn, and a play that shows nothing new for kNoFrameSeconds, pause the player (see
    // drawFailure).
    void playFrame();
    enum class Tick {
        kDone,     // drawn and shown, or held for the sound
        kRefused,  // the tree refused the frame (RenderManager::frameRefusal): nothing shown
        kStalled,  // held for the sound kNoFrameSeconds after the last frame shown
    };
    Tick drawNextFrame(RenderContext* ctx);
    // While playing, whether the picture follows the sound's clock this tick: the clock runs
    // (SoundClockWatch). Warns once a play when it has stopped.
    bool soundClockRuns(double position);
    // The files of the sound's tracks, for the warning ("music.aac, clip.mp4").
    std::string soundNames();
    void presentFrame(RenderContext* ctx);
    void pauseOnDisplay();
    void setupRecording(const std::string& path);

    // Any thread.
    void onSound(const float* samples, unsigned frames, unsigned channels);
    std::shared_ptr<PreviewRecording> currentRecording() {
        std::lock_guard<std::mutex> lock(recordMutex);
        return recording;
    }
    std::shared_ptr<PreviewRecording> takeRecording() {
        std::lock_guard<std::mutex> lock(recordMutex);
        return std::exchange(recording, nullptr);
    }
    void reportRecordFailure(const std::shared_ptr<PreviewRecording>& rec, int code,
                             const std::string& message);
    void post(std::function<void(TLTemplatePlayerDelegate&)> call) {
        std::weak_ptr<TLTemplatePlayerDelegate> weak = delegate;
        MainQueue::shared().async([weak, call] {
            if (auto d = weak.lock()) call(*d);
        });
    }

    std::shared_ptr<TLTemplate> tlTemplate;
    std::string audioPath;
    std::shared_ptr<TLPlayerView> view;
    std::shared_ptr<SoundTap> tap;
    std::weak_ptr<TLTemplatePlayerDelegate> delegate;
    std::weak_ptr<TLTemplatePlayer> self;
    std::unique_ptr<RenderThread> thread;
    DisplayLink link;

    // Display thread (set up and torn down there; read elsewhere only between those).
    void* glContext = nullptr;
    OffscreenFrameTarget target;
    PixelBuffer picture;
    std::atomic<RenderContext*> context{nullptr};
    // Held by a reader on another thread for as long as it uses the context, and by clearContext
    // while it takes the context away, so that the context is not deleted under that reader.
    std::mutex contextUse;
    std::unique_ptr<TLAudioPlayer> audioPlayer;
    std::shared_ptr<AudioTrackManager> audio;

    std::atomic<bool> isPlay{false};
    std::atomic<bool> isStop{true};
    std::atomic<bool> needColor{false};
    std::atomic<unsigned> synchronizeType{kSynchronizeFollowAudio};
    // The speed factor is read by the display thread: the sound's position P (output seconds)
    // is the template's time P x speed.
    std::atomic<float> audioSpeed{1.0f};
    float audioPitch = 1.0f;
    // Display thread while playing: whether the sound's clock runs, the time since a frame was
    // last shown (or the play started), and where the sound was when the play was ended for
    // showing none.
    SoundClockWatch soundClock;
    TimeDuration sinceShown;
    double stalledSound = 0;

    std::mutex failureMutex;
    std::string drawFailure;
    // Why the last commit or start failed (under failureMutex).
    std::string error;
    void setError(const std::string& message) {
        std::lock_guard<std::mutex> lock(failureMutex);
        error = message;
    }

    std::mutex colorMutex;
    double tapX = 0;
    double tapY = 0;
    std::array<uint8_t, 4> pointColor{{0, 0, 0, 0}};

    std::mutex recordMutex;
    std::shared_ptr<PreviewRecording> recording;
    std::string recordOutputPath;
    // Display thread while a recording runs: the microphone, when recording with it.
    std::unique_ptr<AudioRecord> microphone;
    // Mixing the microphone into a finished recording.
    std::unique_ptr<TLVideoCompositor> mixer;
    std::atomic<bool> mixing{false};
};

bool TLTemplatePlayer::State::setupContext() {
    const int width = videoWidth(), height = videoHeight();
    glContext = GLContextGet(width, height, nullptr);
    if (glContext == nullptr || !GLContextMakeCurrent(glContext)) {
        ZELogError("TLTemplatePlayer: no GL context");
        const std::string why = GLContextRefusal();
        setError("no GL context" + (why.empty() ? "" : ": " + why));
        clearContext();
        return false;
    }
    if (!target.create(width, height)) {
        setError("no frame target of " + std::to_string(width) + "x" + std::to_string(height));
        clearContext();
        return false;
    }
    const unsigned source = tlTemplate->source();
    auto* ctx = new RenderContext(
        tlTemplate->getConfigObject(), glContext, OffscreenFrameTarget::kContextFlip,
        OffscreenFrameTarget::kContextTexture, target.contextFramebuffer());
    bool built = ctx->valid();
    if (built && source == TLTemplate::kSourceVideo) built = addVideoLayer(ctx);
    if (built && source == TLTemplate::kSourceCamera) built = addCameraLayer(ctx);
    if (built && source == TLTemplate::kSourceCanvas) built = addCameraSource(ctx);
    if (!built) {
        ZELogError("TLTemplatePlayer: the template did not load");
        const std::string& why = ctx->refusal();
        setError("the template did not load" + (why.empty() ? "" : ": " + why));
        delete ctx;
        clearContext();
        return false;
    }
    ctx->setGLContext(glContext);
    context = ctx;
    tlTemplate->setRenderContext(ctx);
    audio = tlTemplate->getAuidoManager();
    if (audio) {
        audioPlayer = TLAudioPlayer::initWithAudioManager(audio);
        if (audioPlayer) audioPlayer->setDelegate(tap);
    }
    return true;
}

// A template made on a video file: its blank tree shows the file through one layer over opaque
// black, for the template's whole length.
bool TLTemplatePlayer::State::addVideoLayer(RenderContext* ctx) {
    auto provider = std::make_shared<VideoSourceProvider>(tlTemplate->videoPath(), glContext);
    if (!provider->isValid()) {
        ZELogError("TLTemplatePlayer: cannot read the video %s", tlTemplate->videoPath().c_str());
        return false;
    }
    return addProviderLayer(ctx, provider);
}

// The camera's frame source, from the handle's camera (defaults without one) at the template's
// rate, handed to the camera.
std::shared_ptr<CameraSourceProvider> TLTemplatePlayer::State::makeCameraSource() {
    const std::shared_ptr<TLCamera>& camera = tlTemplate->camera();
    CameraSourceOptions options;
    if (camera) {
        options.device = camera->device();
        options.captureOnRequest = camera->captureOnRequest();
    }
    auto provider = std::make_shared<CameraSourceProvider>(
        glContext, static_cast<int>(tlTemplate->frameRate()),
        camera ? static_cast<int>(camera->size()) : 0,
        camera && camera->position() == TLCamera::kPositionBack, options);
    if (camera) camera->setSourceProvider(provider);
    return provider;
}

// A camera handle: the camera in a layer over black.
bool TLTemplatePlayer::State::addCameraLayer(RenderContext* ctx) {
    return addProviderLayer(ctx, makeCameraSource());
}

// A canvas with a camera: the canvas's camera-template manager shows the camera.
bool TLTemplatePlayer::State::addCameraSource(RenderContext* ctx) {
    ctx->setBackgroundColor(ColorT<float>(0.0f, 0.0f, 0.0f, 1.0f));
    ctx->cameraTemplateManager()->setProvider(makeCameraSource());
    return true;
}

bool TLTemplatePlayer::State::addProviderLayer(
    RenderContext* ctx, const std::shared_ptr<BaseVideoSourceProvider>& provider) {
    ctx->setBackgroundColor(ColorT<float>(0.0f, 0.0f, 0.0f, 1.0f));
    const std::string id =
        ctx->createCustomVideoProviderSource(provider, Unique::GenerateID(), 0.0);
    if (id.empty()) return false;
    auto* layer = new RenderAVLayer(ctx);
    layer->setSourceID(id, true);
    const double rate = tlTemplate->frameRate();
    layer->setLayerInPoint(TimeUnit(int64_t(0), rate));
    layer->setLayerDuration(TimeUnit(static_cast<int64_t>(tlTemplate->realDuration()), rate));
    ctx->addLayer(layer, false, GroupContent);
    layer->contentLoaded();
    return true;
}

void TLTemplatePlayer::State::clearContext() {
    link.invalidate();
    isPlay = false;
    // The device closes before the tracks it pulls go.
    audioPlayer.reset();
    audio.reset();
    RenderContext* taken = nullptr;
    {
        std::lock_guard<std::mutex> use(contextUse);
        taken = context.exchange(nullptr);
    }
    if (RenderContext* ctx = taken) {
        tlTemplate->clearRenderContext();
        delete ctx;
    }
    target.release();
    if (glContext != nullptr) {
        GLContextDoneUse(glContext);
        glContext = nullptr;
    }
}

bool TLTemplatePlayer::State::setupDisplayLink() {
    RenderContext* ctx = context.load();
    if (isPlay || ctx == nullptr) return true;
    if (ctx->isComeToEnd()) {
        {
            DrawLockHold hold(ctx);
            ctx->setCurrentCompTime(TimeUnit(int64_t(0), ctx->frameRate()));
        }
        if (audio) audio->setPosition(0);
    }
    std::string why;
    if (!link.start(
            *thread, ctx->frameRate(), [this] { playFrame(); }, &why, [this] { linkStarved(); })) {
        // Without its timer nothing would ever draw: the play is refused.
        setError(why.empty() ? std::string("the display link did not start") : why);
        return false;
    }
    if (microphone) microphone->resumeRecord();
    if (audioPlayer) audioPlayer->start();
    soundClock.restart();
    sinceShown.restart();
    isPlay = true;
    return true;
}

void TLTemplatePlayer::State::linkStarved() {
    // On the timer's thread, memory short: the fixed text goes into the room drawFailure keeps.
    isPlay = false;
    std::lock_guard<std::mutex> lock(failureMutex);
    drawFailure.assign(kStarvedText);
}

void TLTemplatePlayer::State::pauseOnDisplay() {
    isPlay = false;
    link.invalidate();
    if (audioPlayer) audioPlayer->pause();
    if (microphone) microphone->pauseRecord();
}

void TLTemplatePlayer::State::playFrame() {
    RenderContext* ctx = context.load();
    if (ctx == nullptr) return;
    // A frame that runs out of memory or throws would fail again on every tick, with nobody
    // told: the player stops there instead, and a recording fails with the reason.
    // A frame a bound refused (its drawing work, its shape items) is not shown either: the
    // player stops there with the tree's reason, in the words a frame written alone gives.
    std::string why;
    Tick tick = Tick::kDone;
    if (RunCatchingFailure([this, ctx, &tick] { tick = drawNextFrame(ctx); }, why) &&
        tick == Tick::kDone)
        return;
    // The player stops first: what follows may find no memory to say why.
    pauseOnDisplay();
    std::string message;
    bool composed = false;
    try {
        const int64_t index = ctx->currentLocalTime().frame(false);
        const std::string frame = std::to_string(index);
        if (tick == Tick::kRefused) {
            message = "frame " + frame + ": the frame cannot be drawn: " + ctx->frameRefusal();
        } else if (tick == Tick::kStalled) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "no new frame for %g s: the picture waits at frame %lld for the sound, "
                          "which is at %.2f s",
                          kNoFrameSeconds, static_cast<long long>(index), stalledSound);
            message = text;
        } else {
            message = "cannot draw frame " + frame + ": " + why;
        }
        composed = true;
    } catch (const std::bad_alloc&) {
    }
    {
        // drawFailure keeps the room reserved when the player was made (kFailureRoom), so that
        // the fixed text, and a composed one that fits, go in without allocating.
        std::lock_guard<std::mutex> lock(failureMutex);
        if (!composed) {
            drawFailure.assign(tick == Tick::kStalled ? kNoFrameText : kDrawFailedText);
        } else if (message.size() <= drawFailure.capacity()) {
            drawFailure.assign(message);
        } else {
            drawFailure.swap(message);
        }
    }
    try {
        std::string said;
        {
            std::lock_guard<std::mutex> lock(failureMutex);
            said = drawFailure;
        }
        ZELogError("TLTemplatePlayer: %s", said.c_str());
        if (auto rec = currentRecording()) reportRecordFailure(rec, ZEError::kCodeWriting, said);
    } catch (const std::bad_alloc&) {
        // The player has stopped and drawFailure() says why; nothing more can be said.
    }
}

TLTemplatePlayer::State::Tick TLTemplatePlayer::State::drawNextFrame(RenderContext* ctx) {
    const double rate = ctx->frameRate();
    double offset = 0;
    // Without a working device the sound's clock does not run: the picture keeps its own.
    if (audio && !audio->allTracks().empty() && audioPlayer && audioPlayer->valid()) {
        const double played = audio->getCurrentPosition();
        // Where the sound is in the template: at speed S, P seconds of output play S x P.
        const double position = played * audioSpeed.load();
        const unsigned mode = synchronizeType.load();
        if (mode == kSynchronizeRestartAudio) {
            if (audio->hasEnded()) audio->setPosition(0);
        } else if (mode == kSynchronizeFollowAudio && (!isPlay || soundClockRuns(played))) {
            const FrameSync sync =
                FrameSync::decide(position, ctx->currentLocalTime().seconds(), rate);
            if (sync.action == FrameSync::Action::Drop) {
                // The picture lags: it jumps to the sound's frame (between two frames, as
                // other threads read the clock).
                DrawLockHold hold(ctx);
                ctx->setCurrentCompTime(TimeUnit(sync.targetFrame, rate));
                ZELogDebug("TLSynchronizeDropFrame drop %i", sync.framesOff);
            } else if (sync.action == FrameSync::Action::Hold) {
                // The picture leads: this tick draws nothing, unless nothing new has been shown
                // for so long that the sound will not come.
                ZELogDebug("TLSynchronizeDropFrame hold %i", sync.framesOff);
                if (!isPlay || sinceShown.getMicroDuration() < kNoFrameSeconds * 1e6)
                    return Tick::kDone;
                stalledSound = position;
                return Tick::kStalled;
            }
        }
        offset = position - ctx->currentLocalTime().seconds();
    }
    ctx->draw();
    // A refused frame is not handed on: neither shown nor recorded, nor reported as played.
    if (!ctx->frameRefusal().empty()) return Tick::kRefused;
    presentFrame(ctx);
    sinceShown.restart();
    if (!isPlay) return Tick::kDone;

    const int64_t index = ctx->currentLocalTime().frame(false);
    std::weak_ptr<TLTemplatePlayer> weakSelf = self;
    std::weak_ptr<TLTemplatePlayerDelegate> weakDelegate = delegate;
    MainQueue::shared().async([weakSelf, weakDelegate, index, offset] {
        auto player = weakSelf.lock();
        auto d = weakDelegate.lock();
        if (!player || !d || player->currentFrameIndex() < 0) return;
        d->playFrameIndex(index);
        d->playFrameSync(index, offset);
    });
    // An invalid device is tried again by start(), not on every tick.
    if (audioPlayer && audioPlayer->valid()) audioPlayer->start();
    if (!ctx->stepForward()) pauseOnDisplay();
    return Tick::kDone;
}

bool TLTemplatePlayer::State::soundClockRuns(double position) {
    const SoundClockWatch::Reading clock =
        soundClock.read(position, audio->hasEnded(), TimeDuration::getMicroNow() * 1e-6);
    if (clock.firstStop) {
        try {
            ZELogWarn(
                "TLTemplatePlayer: the sound (%s) stopped at %.2f s while the picture plays: the "
                "picture goes on by its own clock",
                soundNames().c_str(), position * audioSpeed.load());
        } catch (const std::bad_alloc&) {
            // Short of memory the warning is left out; the picture goes on all the same.
        }
    }
    return clock.running;
}

std::string TLTemplatePlayer::State::soundNames() {
    std::string names;
    for (const auto& track : audio->allTracks()) {
        if (!names.empty()) names += ", ";
        names += std::filesystem::path(track.path).filename().string();
    }
    return names;
}

void TLTemplatePlayer::State::presentFrame(RenderContext* ctx) {
    (void)ctx;
    if (!target.readPixels(picture)) return;
    view->present(picture.data(), picture.width(), picture.height(), picture.stride());
    if (auto rec = currentRecording()) {
        if (rec->appendPicture(picture) == PreviewRecording::Append::Failed)
            reportRecordFailure(rec, ZEError::kCodeWriting,
                                "compositor error : Error appending pixel mBuffer");
    }
    if (needColor) {
        double x, y;
        {
            std::lock_guard<std::mutex> lock(colorMutex);
            x = tapX;
            y = tapY;
        }
        std::array<uint8_t, 4> color{{0, 0, 0, 0}};
        const bool inside = x >= 0 && y >= 0 && x < picture.width() && y < picture.height();
        if (inside) {
            // The picture's rows run from the top, as the point's y does.
            const uint8_t* pixel = picture.row(static_cast<int>(y)) + static_cast<int>(x) * 4;
            std::copy(pixel, pixel + 4, color.begin());
        }
        std::lock_guard<std::mutex> lock(colorMutex);
        pointColor = color;
    }
}

void TLTemplatePlayer::State::setupRecording(const std::string& path) {
    PreviewRecordingSettings settings;
    settings.width = videoWidth();
    settings.height = videoHeight();
    settings.frameRate = fps();
    settings.sampleRate = audio ? static_cast<int>(audio->getSampleRate()) : 44100;
    settings.channels = audio ? audio->getChannelCount() : 2;
    // Without a device the movie's clock is the frame count.
    settings.clockFromFrames = !audioPlayer || !audioPlayer->valid();
    auto rec = std::make_shared<PreviewRecording>();
    if (!rec->begin(path, settings)) {
        TLCommon::printLog("TLTemplatePlayer: fail to add asset writer input", 2);
        post([](TLTemplatePlayerDelegate& d) {
            d.recordFailed(ZEError::withMessage(ZEError::kCodeSetUp,
                                                "record error: fail to add asset writer input"));
        });
        return;
    }
    if (microphone) microphone->startRecord();
    std::lock_guard<std::mutex> lock(recordMutex);
    recording = rec;
}

void TLTemplatePlayer::State::onSound(const float* samples, unsigned frames, unsigned channels) {
    (void)channels;
    auto rec = currentRecording();
    if (!rec) return;
    if (rec->appendSound(samples, static_cast<int>(frames)) == PreviewRecording::Append::Failed)
        reportRecordFailure(rec, ZEError::kCodeWriting,
                            "compositor error : Error appending audio SampleBuffer");
}

void TLTemplatePlayer::State::reportRecordFailure(const std::shared_ptr<PreviewRecording>& rec,
                                                  int code, const std::string& message) {
    {
        std::lock_guard<std::mutex> lock(recordMutex);
        if (recording != rec) return;  // reported already, or ended meanwhile
        recording.reset();
    }
    rec->cancel();
    if (thread) {
        // The microphone lives on the display thread; this may be the display or audio thread.
        thread->async([this] { microphone.reset(); }, false);
    }
    post([code, message](TLTemplatePlayerDelegate& d) {
        d.recordFailed(ZEError::withMessage(code, message));
    });
}

// --- TLTemplatePlayer ---

std::shared_ptr<TLTemplatePlayer> TLTemplatePlayer::create(
    const std::shared_ptr<TLTemplate>& tlTemplate, const std::string& audioPath, double viewWidth,
    double viewHeight) {
    if (!tlTemplate || tlTemplate->type() != TLTemplate::kTypePlayer) {
        TLCommon::printLog("TLTemplatePlayer: init with error template type", kErrorLevel);
        return nullptr;
    }
    std::shared_ptr<TLTemplatePlayer> player(
        new TLTemplatePlayer(tlTemplate, audioPath, viewWidth, viewHeight));
    player->mState->self = player;
    tlTemplate->setDelegate(player);
    player->mState->view->setDelegate(player);
    player->replaceAudio(audioPath);
    return player;
}

TLTemplatePlayer::TLTemplatePlayer(const std::shared_ptr<TLTemplate>& tlTemplate,
                                   const std::string& audioPath, double viewWidth,
                                   double viewHeight)
    : mState(std::make_unique<State>(tlTemplate,
                                     viewWidth > 0 ? viewWidth : tlTemplate->getOutputWidth(),
                                     viewHeight > 0 ? viewHeight : tlTemplate->getOutputHeight())) {
    mState->audioPath = audioPath;
}

TLTemplatePlayer::~TLTemplatePlayer() {
    if (auto rec = mState->takeRecording()) rec->cancel();
    stop();
    mState->mixer.reset();  // waits for a mix still running
}

const std::shared_ptr<TLPlayerView>& TLTemplatePlayer::getPlayerView() const {
    return mState->view;
}

void TLTemplatePlayer::setTlTemplate(const std::shared_ptr<TLTemplate>& tlTemplate) {
    if (!tlTemplate) return;
    stop();
    mState->tlTemplate = tlTemplate;
    tlTemplate->setDelegate(mState->self);
    updateContentScale();
}

const std::shared_ptr<TLTemplate>& TLTemplatePlayer::tlTemplate() const {
    return mState->tlTemplate;
}

void TLTemplatePlayer::replaceAudio(const std::string& path) {
    if (mState->isPlay) pause();
    mState->audioPath = path;
    RenderContext* ctx = mState->context.load();
    if (ctx == nullptr) return;  // the path is used when the tree is bound
    mState->tlTemplate->addLoopAudio();
}

std::string TLTemplatePlayer::getLoopAudioPath() { return mState->audioPath; }

void TLTemplatePlayer::updateContentScale() {
    State& s = *mState;
    if (!s.tlTemplate || !s.view) return;
    const double width = s.view->frameWidth(), height = s.view->frameHeight();
    if (!(width > 0) || !(height > 0)) return;
    s.view->setContentsScale(
        std::max(s.tlTemplate->getOutputWidth() / width, s.tlTemplate->getOutputHeight() / height));
}

bool TLTemplatePlayer::commit() {
    State& s = *mState;
    if (s.context.load() != nullptr) cancelThread();
    s.setError(std::string());
    if (!s.thread) {
        auto thread = std::make_unique<RenderThread>("display");
        if (!thread->started()) {
            s.setError(thread->startFailure());
            return false;
        }
        s.thread = std::move(thread);
        s.thread->sync([] {
            const std::string name = std::string(kDisplayThreadName).substr(0, 15);
            pthread_setname_np(pthread_self(), name.c_str());
        });
    }
    s.thread->sync([&s] { s.setupContext(); });
    return s.context.load() != nullptr;
}

bool TLTemplatePlayer::start() {
    State& s = *mState;
    if (!s.tlTemplate || !s.tlTemplate->isVaild()) return false;
    if (!s.thread && !commit()) return false;
    s.isStop = false;
    {
        std::lock_guard<std::mutex> lock(s.failureMutex);
        s.drawFailure.clear();
        s.error.clear();
    }
    bool linked = false;
    s.thread->sync([&s, &linked] { linked = s.setupDisplayLink(); });
    return linked;
}

bool TLTemplatePlayer::pause() {
    State& s = *mState;
    s.isPlay = false;
    if (s.thread) s.thread->sync([&s] { s.pauseOnDisplay(); });
    return true;
}

bool TLTemplatePlayer::seek(float seconds) {
    State& s = *mState;
    RenderContext* ctx = s.context.load();
    if (ctx == nullptr) return false;
    const bool wasPlaying = s.isPlay;
    pause();
    bool accepted = false;
    {
        DrawLockHold hold(ctx);
        accepted = ctx->setCurrentCompTime(TimeUnit(static_cast<double>(seconds), s.fps()));
    }
    if (s.audio) s.audio->setPosition(seconds / s.audioSpeed.load());
    if (!accepted) return false;
    if (wasPlaying) {
        start();
    } else {
        s.thread->async([&s] { s.playFrame(); }, false);
    }
    return true;
}

void TLTemplatePlayer::draw(bool redrawAll) {
    State& s = *mState;
    if (!s.thread) return;
    s.thread->sync([&s, redrawAll] {
        RenderContext* ctx = s.context.load();
        if (ctx == nullptr) return;
        ctx->draw(redrawAll);
        s.presentFrame(ctx);
    });
}

void TLTemplatePlayer::setAudioSpeed(float speed, float pitch) {
    State& s = *mState;
    if (s.context.load() == nullptr || !s.audio) return;
    if (!(speed > 0) || !(pitch > 0)) {
        ZELogError("TLTemplatePlayer: speed %f and pitch %f must be positive", speed, pitch);
        return;
    }
    const double position = s.audio->getCurrentPosition();
    const float oldSpeed = s.audioSpeed.load(), oldPitch = s.audioPitch;
    std::vector<std::string> ids;
    for (const auto& track : s.audio->allTracks()) ids.push_back(track.id);
    for (const std::string& id : ids) {
        s.audio->setTrackSpeed(id, s.audio->getTrackSpeed(id) / oldSpeed * speed);
        s.audio->setTrackPitch(id, s.audio->getTrackPitch(id) / oldPitch * pitch);
    }
    s.audioSpeed = speed;
    s.audioPitch = pitch;
    s.audio->setPosition(static_cast<float>(position * oldSpeed / speed));
}

float TLTemplatePlayer::audioSpeed() const { return mState->audioSpeed; }
float TLTemplatePlayer::audioPitch() const { return mState->audioPitch; }
unsigned TLTemplatePlayer::synchronizeType() const { return mState->synchronizeType; }
void TLTemplatePlayer::setSynchronizeType(unsigned type) { mState->synchronizeType = type; }
bool TLTemplatePlayer::isPlay() const { return mState->isPlay; }
bool TLTemplatePlayer::isStop() const { return mState->isStop; }

int64_t TLTemplatePlayer::currentFrameIndex() const {
    // Called from the main queue while the render thread may be clearing the context.
    std::lock_guard<std::mutex> use(mState->contextUse);
    RenderContext* ctx = mState->context.load();
    if (ctx == nullptr) return -1;
    // The display thread moves the clock while it draws a frame: read it between two frames.
    DrawLockHold hold(ctx);
    return ctx->currentLocalTime().frame(false);
}

std::string TLTemplatePlayer::error() const {
    std::lock_guard<std::mutex> lock(mState->failureMutex);
    return mState->error;
}

std::string TLTemplatePlayer::drawFailure() const {
    std::lock_guard<std::mutex> lock(mState->failureMutex);
    return mState->drawFailure;
}

TLColor TLTemplatePlayer::getPositionColor(double x, double y) {
    State& s = *mState;
    TLColor color{{0.0f, 0.0f, 0.0f, 1.0f}};
    if (!s.thread || s.context.load() == nullptr) return color;
    {
        std::lock_guard<std::mutex> lock(s.colorMutex);
        s.tapX = x;
        s.tapY = y;
    }
    if (!s.needColor.exchange(true)) s.thread->sync([&s] { s.playFrame(); });
    std::lock_guard<std::mutex> lock(s.colorMutex);
    for (int i = 0; i < 3; ++i) color.components[i] = s.pointColor[i] / 255.0f;
    return color;
}

bool TLTemplatePlayer::needGetPostionColor() const { return mState->needColor; }
void TLTemplatePlayer::setNeedGetPostionColor(bool need) { mState->needColor = need; }

bool TLTemplatePlayer::stop() {
    State& s = *mState;
    s.isStop = true;
    s.isPlay = false;
    if (s.thread) {
        s.thread->sync([&s] {
            s.link.invalidate();
            if (s.audioPlayer) s.audioPlayer->stop();
        });
    }
    cancelThread();
    return true;
}

void TLTemplatePlayer::cancelThread() {
    State& s = *mState;
    if (!s.thread) return;
    s.isPlay = false;
    if (auto rec = s.takeRecording()) rec->cancel();
    s.thread->sync([&s] {
        s.microphone.reset();
        s.clearContext();
    });
    s.thread.reset();
}

void TLTemplatePlayer::needCancelThread() {
    std::weak_ptr<TLTemplatePlayer> weak = mState->self;
    MainQueue::shared().async([weak] {
        std::shared_ptr<TLTemplatePlayer> player = weak.lock();
        if (!player || player->mState->view->isInWindow()) return;
        if (player->mState->isStop) player->cancelThread();
    });
}

void TLTemplatePlayer::addRepeatMusic(const std::string& path, TLVideoCompositor& composition,
                                      const TLTimeRange& videoRange, const TLTimeRange& musicRange,
                                      float volume) {
    const auto media = [](const TLMediaTime& t) {
        return t.timescale > 0 ? MediaTime(t.value, t.timescale) : MediaTime(0, 1);
    };
    std::vector<MusicSegment> pieces;
    MusicSegmentPlanner(pieces).addRepeatIntoRange(
        path, MediaTimeRange(media(videoRange.start), media(videoRange.duration)),
        MediaTimeRange(media(musicRange.start), media(musicRange.duration)), volume);
    for (const MusicSegment& piece : pieces) {
        composition.addMusic(
            piece.path, TLMediaTime{piece.startTime.value, piece.startTime.timescale},
            TLTimeRange{
                TLMediaTime{piece.musicRange.start.value, piece.musicRange.start.timescale},
                TLMediaTime{piece.musicRange.duration.value, piece.musicRange.duration.timescale}},
            piece.volume);
    }
}

bool TLTemplatePlayer::performEdit(const std::function<void()>& edit) {
    if (!edit) return false;
    // Called from the application's thread while the render thread may be clearing the context:
    // the context stays until the edit is done.
    std::lock_guard<std::mutex> use(mState->contextUse);
    RenderContext* ctx = mState->context.load();
    if (ctx == nullptr) return false;
    DrawLockHold hold(ctx);
    edit();
    return true;
}

void TLTemplatePlayer::waitUntilDisplayIdle() {
    State& s = *mState;
    if (!s.thread) return;
    std::promise<void> done;
    std::future<void> ran = done.get_future();
    s.thread->async([&done] { done.set_value(); }, false);
    ran.wait();
}

void TLTemplatePlayer::setRecordOutputPath(const std::string& path) {
    mState->recordOutputPath = path;
}

bool TLTemplatePlayer::startRecord(bool withMicrophone) {
    State& s = *mState;
    if (isRecord()) return false;
    if (s.mixing) {
        TLCommon::printLog("TLTemplatePlayer: the last recording is still being mixed",
                           kErrorLevel);
        return false;
    }
    if (!s.thread) commit();
    if (s.context.load() == nullptr) return false;
    // With the microphone the movie is written in the private folder first and the mix goes to
    // the caller's path.
    const std::string path = withMicrophone || s.recordOutputPath.empty()
                                 ? TempDirectory::filePath(kRecordFileName)
                                 : s.recordOutputPath;
    s.thread->sync([&s, &path, withMicrophone] {
        s.microphone.reset();
        if (withMicrophone) {
            const std::string micPath = TempDirectory::filePath(kMicrophoneFileName);
            unlink(micPath.c_str());
            s.microphone = std::make_unique<AudioRecord>(micPath);
        }
        s.setupRecording(path);
    });
    return true;
}

void TLTemplatePlayer::stopRecord() {
    State& s = *mState;
    auto rec = s.takeRecording();
    if (!rec) return;
    std::unique_ptr<AudioRecord> microphone;
    if (s.thread) {
        s.thread->sync([&s, &microphone] { microphone = std::move(s.microphone); });
    }
    if (microphone) microphone->stopRecord();
    if (!s.delegate.lock()) {
        rec->cancel();
        return;
    }
    if (!rec->finish()) {
        const std::string message =
            "TLTemplatePlayer writeEnd: Writer error " + rec->errorMessage();
        s.post([message](TLTemplatePlayerDelegate& d) {
            d.recordFailed(ZEError::withMessage(ZEError::kCodeWriting, message));
        });
        return;
    }
    const std::string micPath = microphone ? microphone->path() : std::string();
    if (!microphone || !microphone->hasRecorded() || access(micPath.c_str(), R_OK) != 0) {
        const std::string path = rec->path();
        s.post([path](TLTemplatePlayerDelegate& d) { d.recordSuccess(path); });
        return;
    }
    // The microphone's sound is mixed in, then the mix goes where the caller asked.
    const std::string movie = rec->path();
    const std::string mixed = TempDirectory::filePath(kMixedFileName);
    const std::string destination = s.recordOutputPath.empty() ? mixed : s.recordOutputPath;
    s.mixer.reset();
    s.mixer = TLVideoCompositor::create(movie, mixed);
    auto fail = [&s] {
        s.post([](TLTemplatePlayerDelegate& d) {
            d.recordFailed(ZEError::withMessage(ZEError::kCodeWriting,
                                                "record compositor error: 视频导出错误"));
        });
    };
    if (!s.mixer) {
        unlink(micPath.c_str());
        unlink(movie.c_str());
        fail();
        return;
    }
    s.mixer->addMusic(micPath);
    s.mixing = true;
    s.mixer->finish(kMixPreset, [&s, micPath, movie, mixed, destination, fail](bool written) {
        unlink(micPath.c_str());
        unlink(movie.c_str());
        const bool placed = written && FilePlacement::move(mixed, destination);
        if (!placed) unlink(mixed.c_str());
        if (placed) {
            s.post([destination](TLTemplatePlayerDelegate& d) { d.recordSuccess(destination); });
        } else {
            fail();
        }
        s.mixing = false;
    });
}

void TLTemplatePlayer::cancelRecord() {
    State& s = *mState;
    auto rec = s.takeRecording();
    if (!rec) return;
    if (s.thread) s.thread->sync([&s] { s.microphone.reset(); });
    rec->cancel();
    s.post([](TLTemplatePlayerDelegate& d) { d.recordCancelled(); });
}

bool TLTemplatePlayer::isRecord() const {
    std::lock_guard<std::mutex> lock(mState->recordMutex);
    return mState->recording != nullptr;
}

float TLTemplatePlayer::recordDuration() const {
    auto rec = mState->currentRecording();
    return rec ? static_cast<float>(rec->duration()) : 0.0f;
}

void TLTemplatePlayer::playCallback(const float* samples, unsigned frames, unsigned channels) {
    mState->onSound(samples, frames, channels);
}

void TLTemplatePlayer::setDelegate(const std::weak_ptr<TLTemplatePlayerDelegate>& delegate) {
    mState->delegate = delegate;
}

std::shared_ptr<TLTemplatePlayerDelegate> TLTemplatePlayer::delegate() const {
    return mState->delegate.lock();
}

std::shared_ptr<AudioTrackManager> TLTemplatePlayer::getAuidoManager() const {
    return mState->context.load() != nullptr ? mState->audio : nullptr;
}
