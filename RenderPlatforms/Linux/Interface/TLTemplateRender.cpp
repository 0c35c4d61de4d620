/*
 * Exports a template to a video file: builds its render tree on a dedicated render thread, hands
 * pictures and mixed audio to an export run, and reports to a delegate through the main queue. The
 * order is create(), commit(), then start(). commit() blocks until the GL context, tree and
 * read-back path exist, and one commit serves one export. The run pulls from a frame source that
 * borrows the tree, reader and off-screen target held in State. Teardown goes through
 * State::release() on the render thread, and a generation counter keeps a late teardown from
 * destroying a newer tree.
 */
#include "tolvane/TLTemplateRender.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "Audio/AudioBuffer.h"
#include "Audio/AudioFunctions.h"
#include "Audio/AudioSourceChannelInfo.h"
#include "Audio/AudioTrackManager.h"
#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/AllocationFailure.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/Foundation/Unique.h"
#include "Render/GPU/GLContextPool.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/VideoSourceProvider.h"
#include "Render/Tree/Compositions/RenderThread.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "RenderPlatforms/Linux/Services/Export/CompositionFrameReader.h"
#include "RenderPlatforms/Linux/Services/Export/ExportRun.h"
#include "RenderPlatforms/Linux/Services/Export/ExportSetup.h"
#include "RenderPlatforms/Linux/Services/Video/OffscreenFrameTarget.h"
#include "tolvane/MainQueue.h"
#include "tolvane/TLCommon.h"

using namespace Tolvane::Core;
using Tolvane::Audio::AudioTrackManager;

namespace {

constexpr int kErrorLevel = 5;
// Linux keeps 15 characters of a thread's name.
constexpr char kRenderThreadName[] = "com.tl.render.task";

// Draws the bound render tree frame by frame and reads each picture back, through the frame
// reader when the tree draws at the export's size, else through the off-screen target; pulls the
// tree's mixed audio block by block.
class TemplateFrameSource : public ExportFrameSource {
public:
    // All three pointers are borrowed. State owns the objects behind them, and release() drops
    // this source in the same pass as them.
    TemplateFrameSource(RenderContext* context, CompositionFrameReader* reader,
                        OffscreenFrameTarget* target)
        : mContext(context), mReader(reader), mTarget(target) {}

    void startAudio(double seconds, int blockFrames) override {
        mAudio = mContext->audioManager();
        // Sized even when the tree has no audio manager. The two channels match the stereo output,
        // and the lower bound of 1 keeps a block size of 0 from giving an empty buffer.
        mBuffer.setSize(2, std::max(1, blockFrames));
        if (!mAudio) return;
        mAudio->setPosition(static_cast<float>(seconds));
        mAudio->prepareToPlay(blockFrames, mAudio->getSampleRate());
        mAudio->start();
    }

    // Sets the tree's clock from the frame number rather than advancing it, so frame 45 at 30
    // frames per second draws the picture at 1.5 seconds. Only the reader path is handed `finish`;
    // the off-screen path does not touch it.
    bool renderFrame(int64_t frame, PixelBuffer& pixels, FrameFinish& finish) override {
        mContext->setCurrentCompTime(TimeUnit(frame, mContext->frameRate()));
        mContext->draw();
        // A frame that would draw more than the table allows fails the export (the tree
        // logged why).
        if (!mContext->frameRefusal().empty()) return false;
        return mReader->valid() ? mReader->readFrame(pixels, finish) : mTarget->readPixels(pixels);
    }

    // The tree's refusal, or why the picture drawn could not be read back.
    std::string failure() const override {
        if (!mContext->frameRefusal().empty()) return mContext->frameRefusal();
        // Uses the same test as renderFrame(), so the reason comes from whichever object did the
        // reading. An empty reason is returned as it is, without the prefix.
        const std::string& why = mReader->valid() ? mReader->readFailure() : mTarget->readFailure();
        return why.empty() ? why : "reading the frame back failed: " + why;
    }

    // `interleaved` must have room for two floats per frame: 1024 frames write 2048 values.
    // Silence is written when there is no manager, when the audio has ended before the picture, or
    // when more frames are asked for than startAudio() made room for, which keeps the reads below
    // inside mBuffer.
    void pullAudio(float* interleaved, int frames) override {
        if (!mAudio || mAudio->hasEnded() || frames > mBuffer.getNumSamples()) {
            std::fill(interleaved, interleaved + static_cast<size_t>(frames) * 2, 0.0f);
            return;
        }
        // The buffer is reused for each block, so it is emptied first; samples the manager leaves
        // unwritten then come out as silence and not as the previous block.
        mBuffer.clear();
        Tolvane::Audio::AudioSourceChannelInfo info(&mBuffer, 0, frames);
        mAudio->getNextAudioBlock(info);
        Tolvane::Audio::InterleaveFloatChannel2(mBuffer.getReadPointer(0),
                                                mBuffer.getReadPointer(1), interleaved, frames);
    }

private:
    RenderContext* mContext;
    CompositionFrameReader* mReader;
    OffscreenFrameTarget* mTarget;
    std::shared_ptr<AudioTrackManager> mAudio;
    Tolvane::Audio::AudioBuffer<float> mBuffer;
};

}  // namespace

// Everything behind the public class. The caller's thread and the render thread both use it:
// commit() builds through synchronous calls, and the atomics cover what is read outside them.
struct TLTemplateRender::State {
    State(const std::shared_ptr<TLTemplate>& t, const std::string& audio)
        : tlTemplate(t),
          audioPath(audio),
          setup(t->getOutputWidth(), t->getOutputHeight(), t->frameRate(), t->realDuration()) {}

    // Render thread: gives back everything commit() built.
    void release() {
        // Also runs when little or nothing was built, since commit() calls it first and setUp()
        // calls it on each failure; hence the null tests and resets. The template lets go of the
        // tree before it is deleted, and the GL context is given back last because the tree,
        // reader and target were set up on it.
        if (context != nullptr) {
            tlTemplate->clearRenderContext();
            delete context;
            context = nullptr;
        }
        source.reset();
        reader.release();
        target.release();
        if (glContext != nullptr) {
            GLContextDoneUse(glContext);
            glContext = nullptr;
        }
        committed = false;
    }

    // Render thread: a release asked for after an export ended, dropped when a newer commit()
    // came in between.
    void releaseLater() {
        if (!thread) return;
        // Read when the release is asked for, not when it runs. If an export of generation 1 ends
        // and commit() raises the counter to 2 before the task runs, the task compares 2 with 1
        // and leaves the new tree alone.
        const uint64_t asked = generation.load();
        thread->async(
            [this, asked] {
                if (generation.load() == asked) release();
            },
            false);
    }

    // Runs on the render thread. On a false return `error` holds the reason and whatever was built
    // has been released.
    bool setUp();
    bool addVideoLayer();
    // The weak pointer is copied here, so an event goes to the delegate set at the time of
    // posting, and is dropped if that delegate is gone when the main queue reaches it. Nothing
    // here keeps the delegate alive.
    void post(std::function<void(TLTemplateRenderDelegate&)> call) {
        std::weak_ptr<TLTemplateRenderDelegate> weak = delegate;
        MainQueue::shared().async([weak, call] {
            if (auto d = weak.lock()) call(*d);
        });
    }

    std::shared_ptr<TLTemplate> tlTemplate;
    std::string audioPath;
    std::string outputPath;
    std::weak_ptr<TLTemplateRenderDelegate> delegate;
    ExportSetup setup;
    // Made by the first commit() that gets that far, then kept for later commits until the
    // destructor.
    std::unique_ptr<RenderThread> thread;
    // True from a successful setUp() until start() uses the tree up or release() takes it down.
    std::atomic<bool> committed{false};
    std::atomic<uint64_t> generation{0};
    // Why the last commit failed; written on the render thread inside a synchronous call.
    std::string error;
    // Render thread only.
    void* glContext = nullptr;
    // Only one of these two serves an export: the reader when the tree draws at the export's size,
    // the target otherwise.
    CompositionFrameReader reader;
    OffscreenFrameTarget target;
    // Owned here and deleted in release(); the template and the frame source are only given the
    // pointer.
    RenderContext* context = nullptr;
    std::unique_ptr<TemplateFrameSource> source;
    ExportRun run;
};

bool TLTemplateRender::State::setUp() {
    glContext = GLContextGet(setup.videoWidth(), setup.videoHeight(), nullptr);
    // Covers both no context at all and one that cannot be made current; release() gives back the
    // latter and skips the former.
    if (glContext == nullptr || !GLContextMakeCurrent(glContext)) {
        const std::string why = GLContextRefusal();
        error = "no GL context" + (why.empty() ? "" : ": " + why);
        ZELogError("TLTemplateRender: no GL context");
        release();
        return false;
    }
    // A tree drawing at the export's size is read straight from its composited picture; at
    // another size its final pass scales the picture into the off-screen target.
    Config* config = tlTemplate->getConfigObject();
    const bool direct =
        CompositionFrameReader::drawsAtSize(config, setup.videoWidth(), setup.videoHeight());
    if (direct) {
        context = new RenderContext(config, glContext, CompositionFrameReader::kContextFlip,
                                    CompositionFrameReader::kContextTexture,
                                    CompositionFrameReader::kContextFramebuffer);
    } else {
        // Must come before the tree, whose constructor takes the target's framebuffer.
        if (!target.create(setup.videoWidth(), setup.videoHeight())) {
            error = "no frame target of the export's size";
            release();
            return false;
        }
        context =
            new RenderContext(config, glContext, OffscreenFrameTarget::kContextFlip,
                              OffscreenFrameTarget::kContextTexture, target.contextFramebuffer());
    }
    if (!context->valid()) {
        // A template refused for its weight or a data file says why.
        error = context->refusal().empty() ? "the template did not load" : context->refusal();
        ZELogError("TLTemplateRender: the template did not load");
        release();
        return false;
    }
    if (tlTemplate->source() == TLTemplate::kSourceVideo && !addVideoLayer()) {
        error = "cannot read the video " + tlTemplate->videoPath();
        release();
        return false;
    }
    // After the video layer, whose black background the reader takes over.
    if (direct && !reader.attach(context, setup.videoWidth(), setup.videoHeight())) {
        error = "the export's frames cannot be read back";
        release();
        return false;
    }
    // The template gets the tree only now, once each step that can be refused has passed.
    tlTemplate->setRenderContext(context);
    source = std::make_unique<TemplateFrameSource>(context, &reader, &target);
    committed = true;
    return true;
}

// A template made on a video file: its blank tree shows the file through one layer over opaque
// black, for the template's whole length.
bool TLTemplateRender::State::addVideoLayer() {
    // Expects a valid tree and the current GL context from setUp(). It releases nothing on
    // failure, because setUp() does so for each false return.
    auto provider = std::make_shared<VideoSourceProvider>(tlTemplate->videoPath(), glContext);
    if (!provider->isValid()) {
        ZELogError("TLTemplateRender: cannot read the video %s", tlTemplate->videoPath().c_str());
        return false;
    }
    context->setBackgroundColor(ColorT<float>(0.0f, 0.0f, 0.0f, 1.0f));
    const std::string id =
        context->createCustomVideoProviderSource(provider, Unique::GenerateID(), 0.0);
    if (id.empty()) return false;
    auto* layer = new RenderAVLayer(context);
    layer->setSourceID(id, true);
    const double fps = tlTemplate->frameRate();
    layer->setLayerInPoint(TimeUnit(int64_t(0), fps));
    // realDuration() counts frames, as start() also takes it: 150 frames at 30 per second make a
    // layer of 5 seconds.
    layer->setLayerDuration(TimeUnit(static_cast<int64_t>(tlTemplate->realDuration()), fps));
    context->addLayer(layer, false, GroupContent);
    layer->contentLoaded();
    return true;
}

std::string TLTemplateRender::templateMusicPath(const TLTemplate& tlTemplate) {
    const Config* config = tlTemplate.getConfigObject();
    return config != nullptr ? config->musicFile() : std::string();
}

std::shared_ptr<TLTemplateRender> TLTemplateRender::create(
    const std::shared_ptr<TLTemplate>& tlTemplate, const std::string& audioPath) {
    if (!tlTemplate || tlTemplate->type() != TLTemplate::kTypeRender) {
        TLCommon::printLog("TLTemplateRender: init with error template type", kErrorLevel);
        return nullptr;
    }
    std::shared_ptr<TLTemplateRender> render(new TLTemplateRender(tlTemplate, audioPath));
    // The video's size and length are checked against the table of limits before anything is
    // sized from them.
    const ExportSetup& setup = render->mState->setup;
    // Exactly kMaxFrames frames still pass. When size and length are both too much, the size is
    // the reason given. The reason is only logged, as a null return leaves the caller no object to
    // ask for error().
    const std::string tooMuch =
        WorkLimits::sizeProblem(PictureKind::kVideo, setup.videoWidth(), setup.videoHeight());
    if (!tooMuch.empty() || setup.templateFrames() > WorkLimits::kMaxFrames) {
        const std::string reason =
            tooMuch.empty() ? WorkLimits::lengthProblem(setup.frameRate(), setup.templateFrames())
                            : tooMuch;
        TLCommon::printLog("TLTemplateRender: cannot export: " + reason, kErrorLevel);
        return nullptr;
    }
    // Done after the checks, so a refused render never becomes the template's delegate.
    tlTemplate->setDelegate(render);
    return render;
}

TLTemplateRender::TLTemplateRender(const std::shared_ptr<TLTemplate>& tlTemplate,
                                   const std::string& audioPath)
    : mState(std::make_unique<State>(tlTemplate, audioPath)) {}

// The order matters. The run is stopped and waited for first because it draws from `source` and
// its listeners point into State. The tree is then released on the render thread, and that thread
// is dropped while State still exists, since tasks queued by releaseLater() hold a pointer to it.
TLTemplateRender::~TLTemplateRender() {
    State& s = *mState;
    s.run.cancel();
    s.run.wait();
    if (s.thread) {
        s.thread->sync([&s] { s.release(); });
        s.thread.reset();
    }
}

// Bit rate and time range are read by start(), so they can still be changed after commit().
void TLTemplateRender::setBpp(float bpp) { mState->setup.setBpp(bpp); }
float TLTemplateRender::bpp() const { return mState->setup.bpp(); }
void TLTemplateRender::setBitRate(int bitRate) { mState->setup.setBitRate(bitRate); }
int TLTemplateRender::bitRate() const { return mState->setup.bitRate(); }

bool TLTemplateRender::setRenderTimeRangeStartTime(float start, float duration) {
    return mState->setup.setRange(start, duration);
}
int TLTemplateRender::startIndex() const { return mState->setup.startIndex(); }
int TLTemplateRender::endIndex() const { return mState->setup.endIndex(); }

int TLTemplateRender::videoWidth() const { return mState->setup.videoWidth(); }
int TLTemplateRender::videoHeight() const { return mState->setup.videoHeight(); }

// start() copies the path into the job; a later change affects the next export, not the running
// one.
void TLTemplateRender::setOutputPath(const std::string& path) { mState->outputPath = path; }
const std::string& TLTemplateRender::outputPath() const { return mState->outputPath; }
void TLTemplateRender::setDelegate(const std::weak_ptr<TLTemplateRenderDelegate>& delegate) {
    mState->delegate = delegate;
}
std::shared_ptr<TLTemplateRenderDelegate> TLTemplateRender::delegate() const {
    return mState->delegate.lock();
}
const std::shared_ptr<TLTemplate>& TLTemplateRender::tlTemplate() const {
    return mState->tlTemplate;
}
std::string TLTemplateRender::getLoopAudioPath() { return mState->audioPath; }

// Describes the last commit() only. Refusals by start() are logged and leave it unchanged.
const std::string& TLTemplateRender::error() const { return mState->error; }

// Blocks the caller until the tree is built or refused. The checks ahead of the synchronous call
// touch nothing on the render thread, so a commit refused there leaves an earlier committed tree
// in place.
bool TLTemplateRender::commit() {
    State& s = *mState;
    if (s.run.running()) {
        TLCommon::printLog("TLTemplateRender: commit refused while an export runs", kErrorLevel);
        s.error = "an export runs";
        return false;
    }
    s.error.clear();
    if (!s.tlTemplate->isVaild()) {
        TLCommon::printLog("TLTemplateRender: invalid template", kErrorLevel);
        s.error = "the template is invalid";
        return false;
    }
    const std::string tooLarge =
        WorkLimits::sizeProblem(PictureKind::kVideo, s.setup.videoWidth(), s.setup.videoHeight());
    if (!tooLarge.empty()) {
        TLCommon::printLog("TLTemplateRender: cannot export: " + tooLarge, kErrorLevel);
        s.error = tooLarge;
        return false;
    }
    const unsigned source = s.tlTemplate->source();
    if (source == TLTemplate::kSourceCamera || source == TLTemplate::kSourceCanvas) {
        TLCommon::printLog("Camera can not render", kErrorLevel);
        s.error = "a camera template cannot be exported";
        return false;
    }
    if (!s.thread) {
        auto thread = std::make_unique<RenderThread>("render");
        if (!thread->started()) {
            s.error = thread->startFailure();
            return false;
        }
        // Stored only once it has started, so a failed start is tried again by the next commit().
        s.thread = std::move(thread);
        s.thread->sync([] {
            // pthread_setname_np() rejects a longer name instead of shortening it, so the 18
            // characters are cut here to "com.tl.render.t".
            const std::string name = std::string(kRenderThreadName).substr(0, 15);
            pthread_setname_np(pthread_self(), name.c_str());
        });
    }
    s.run.wait();    // the last export's frame loop is over
    ++s.generation;  // releases still queued from an earlier export are dropped
    bool built = false;
    // Capturing locals by reference works because sync() returns only after the block has run; the
    // same wait lets the caller read `error` afterwards.
    s.thread->sync([&s, &built] {
        s.release();  // a second commit starts from nothing
        // A tree too large for the memory left fails the commit with that reason, and what
        // was built of it is given back.
        std::string why;
        // A failure caught here leaves `built` false, as the assignment is never reached.
        if (!RunCatchingFailure([&s, &built] { built = s.setUp(); }, why)) {
            ZELogError("TLTemplateRender: cannot build the template: %s", why.c_str());
            s.error = why;
            s.release();
        }
    });
    return built;
}

// False means the export was refused and the delegate hears nothing. Past the checks the result is
// true, and the outcome arrives through the delegate.
bool TLTemplateRender::start() {
    State& s = *mState;
    if (!s.tlTemplate->isVaild() || !s.committed) {
        TLCommon::printLog("TLTemplateRender: start without a committed template", kErrorLevel);
        return false;
    }
    if (s.run.running()) {
        TLCommon::printLog("TLTemplateRender: start refused while an export runs", kErrorLevel);
        return false;
    }
    ExportJob job;
    job.outputPath = s.outputPath;
    job.width = videoWidth();
    job.height = videoHeight();
    job.frameRate = s.setup.frameRate();
    job.videoBitRate = s.setup.bitRate();
    job.firstFrame = s.setup.firstFrame();
    // An end index of 0 stands for the whole template: with realDuration() at 150 and a first
    // frame of 0, frames 0 to 149 are exported. The end is exclusive, so first frame 30 with end
    // 30 is refused below.
    job.endFrame = s.setup.endIndex() > 0 ? s.setup.endIndex() : s.tlTemplate->realDuration();
    job.audioStartSeconds = s.setup.audioStartSeconds();
    job.audioBlockFrames = s.setup.audioBlockFrames();
    // Refused before `committed` is cleared, so the caller can set another range and start again
    // without a new commit().
    if (job.endFrame <= job.firstFrame) {
        TLCommon::printLog("TLTemplateRender: the template has no frame to export", kErrorLevel);
        return false;
    }

    ExportListener listener;
    // The listeners hold a plain reference to State, which the destructor keeps valid by waiting
    // for the run before anything is destroyed.
    listener.progress = [&s](double fraction) {
        const float f = static_cast<float>(fraction);
        s.post([f](TLTemplateRenderDelegate& d) { d.templateRenderProgress(f); });
    };
    listener.finished = [&s](const std::string& path) {
        s.post([path](TLTemplateRenderDelegate& d) { d.templateRenderFinished(path); });
        // Queued to the render thread, where the tree has to be taken down, instead of released
        // inside the callback.
        s.releaseLater();
    };
    listener.failed = [&s](const std::string& message) {
        const ZEError error = ZEError::withMessage(ZEError::kCodeWriting, message);
        s.post([error](TLTemplateRenderDelegate& d) { d.templateRenderFailed(error); });
        s.releaseLater();
    };
    // One export per commit: what the run leaves is released after it.
    s.committed = false;
    // Started is queued before the run can post anything.
    s.post([](TLTemplateRenderDelegate& d) { d.templateRenderStarted(); });
    // If the run does not begin, the delegate gets the started event followed by the failed one,
    // which is why this path returns true as well.
    if (!s.run.start(*s.thread, *s.source, job, std::move(listener))) {
        const ZEError error = ZEError::withMessage(ZEError::kCodeWriting, "nothing to export");
        s.post([error](TLTemplateRenderDelegate& d) { d.templateRenderFailed(error); });
        return true;
    }
    return true;
}

// Does nothing when the run has nothing to cancel. The delegate is called directly on the caller's
// thread, unlike the other events, so progress already posted to the main queue may still arrive
// after it.
void TLTemplateRender::cancel() {
    State& s = *mState;
    if (!s.run.cancel()) return;
    if (auto d = s.delegate.lock()) d->templateRenderCancelled();
    s.releaseLater();
}

bool TLTemplateRender::isRender() const { return mState->run.running(); }

// Waits for the run, not for the main queue: the finished or failed event may reach the delegate
// after this returns.
void TLTemplateRender::waitUntilDone() { mState->run.wait(); }

std::shared_ptr<AudioTrackManager> TLTemplateRender::getAuidoManager() const {
    return mState->tlTemplate->getAuidoManager();
}
