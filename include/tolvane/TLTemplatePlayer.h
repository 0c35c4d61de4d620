// TLTemplatePlayer: previews a template live. It owns a display thread ("com.tl.display.task",
// shortened to the 15 characters Linux keeps) with one GL context and one render tree, a display
// link that ticks at the template's frame rate, the TLPlayerView that receives each picture, and
// a TLAudioPlayer that plays the template's mixed sound. The sound is the clock: with the default
// synchronisation a picture more than one frame behind the sound jumps to the sound's frame, and
// a tick more than one frame ahead draws nothing.
//
// Camera handles: for a handle made with TLTemplate::createWithCamera the render tree shows the
// camera in a layer over black; for one made with createWithSize, the tree's camera-template
// manager shows it (filling the canvas, or inside a camera template). In both the camera's frame
// source is made on the display thread at commit, at the template's frame rate, and handed to
// the handle's TLCamera, whose start() then starts it.
//
// Use: create() on a template made for preview (TLTemplate::kTypePlayer), commit() (or start(),
// which commits when needed), then start, pause, seek, change speed and pitch, pick colours,
// record. Playing to the end pauses on the last frame; the next start() rewinds picture and sound.
// stop() tears everything down (a later start() builds it again); the destructor stops.
//
// Recording writes what is shown and played to an MP4 (H.264 + AAC): to the path set with
// setRecordOutputPath, else to "temp_video.mp4" in the process's private temporary folder. The
// file appears only when complete; a failed or cancelled recording leaves nothing at the path.
// With the microphone, its sound is captured to "tempAudioRecord.wav" in the private folder and
// mixed in when the recording ends.
//
// Threads: every call from the application's thread (not from a delegate callback running on the
// display thread). Delegate callbacks come on the main queue. The render tree is drawn and changed
// on the display thread; other threads change it only under its draw lock (performEdit).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tolvane/TLAudioPlayer.h"
#include "tolvane/TLPlayerView.h"
#include "tolvane/TLTemplate.h"
#include "tolvane/TLTemplatePlayerDelegate.h"
#include "tolvane/TLVideoCompositor.h"

class TLTemplatePlayer : public TLTemplateDelegate,
                         public TLPlayerViewDelegate,
                         public TLAudioPlayerDelegate,
                         public std::enable_shared_from_this<TLTemplatePlayer> {
public:
    // Synchronisation modes.
    static constexpr unsigned kSynchronizeNone = 0;
    // Restart the sound from 0 whenever it has ended; the picture goes on.
    static constexpr unsigned kSynchronizeRestartAudio = 1;
    // The picture follows the sound (the default).
    static constexpr unsigned kSynchronizeFollowAudio = 2;

    // Null, with a log line, for a null template or one not made for preview. The view is made
    // with the size given (points) and the player becomes its delegate.
    static std::shared_ptr<TLTemplatePlayer> create(const std::shared_ptr<TLTemplate>& tlTemplate,
                                                    const std::string& audioPath,
                                                    double viewWidth = 0, double viewHeight = 0);
    ~TLTemplatePlayer() override;
    TLTemplatePlayer(const TLTemplatePlayer&) = delete;
    TLTemplatePlayer& operator=(const TLTemplatePlayer&) = delete;

    const std::shared_ptr<TLPlayerView>& getPlayerView() const;
    // Stops, takes the new template, becomes its delegate and updates the content scale.
    void setTlTemplate(const std::shared_ptr<TLTemplate>& tlTemplate);
    const std::shared_ptr<TLTemplate>& tlTemplate() const;
    // Pauses when playing, keeps the path and has the template lay its loop music again.
    void replaceAudio(const std::string& path);

    // TLTemplateDelegate: builds the render tree on the display thread (tearing an earlier one
    // down first); true when a tree exists afterwards, else error() says why.
    bool commit() override;
    std::string getLoopAudioPath() override;
    // TLPlayerViewDelegate and TLTemplateDelegate: the view's content scale becomes the larger of
    // output width / view width and output height / view height.
    void updateContentScale() override;

    // --- Playback ---
    // False for a missing or invalid template, a failed commit, or a display link whose timer
    // thread the system refused (error() says why); true while already playing.
    bool start();
    bool pause();
    // Moves picture and sound to the time. False without a tree or for a time before 0 or at or
    // past the end (the player then stays paused on the first or last frame). While paused the
    // new frame is drawn once.
    bool seek(float seconds);
    // Redraws the current frame (redrawAll: every composition rebuilt) and waits for it.
    void draw(bool redrawAll);
    // Multiplies every track's speed and pitch by the new factors over the old ones and keeps the
    // sound at the same point of the template. The picture follows the sound at its new speed
    // (at speed 2 it shows the template twice as fast, dropping the frames it cannot draw).
    void setAudioSpeed(float speed, float pitch);
    float audioSpeed() const;
    float audioPitch() const;
    unsigned synchronizeType() const;
    void setSynchronizeType(unsigned type);
    bool isPlay() const;
    bool isStop() const;
    // The frame the tree is at (the last drawn while paused); -1 without a tree.
    int64_t currentFrameIndex() const;
    // Why playing stopped at a frame that could not be drawn ("cannot draw frame 12: out of
    // memory"; for a frame a bound of the engine refused, its reason as a frame drawn alone
    // gives it: "frame 12: the frame cannot be drawn: one frame would take more drawing work
    // than ..."): such a frame is not shown, pauses the player where it is, as the end does, and
    // fails a recording that runs. Empty when every frame drew; start() clears it.
    std::string drawFailure() const;
    // Why the last commit() or start() failed: "no GL context" (with why the driver was
    // refused, when it was: "the GL driver (llvmpipe, 8 rasterizer threads) needs about 1506 MiB
    // of address space to start and this process may use 1024 MiB (ulimit -v), ..."), a thread
    // that could not be started ("cannot start the display link thread: Resource temporarily
    // unavailable"), a template that did not load. Empty after one that succeeded.
    std::string error() const;

    // The colour at a point of the output picture (pixels from the top left), read from the
    // frame drawn: the first call switches picking on and draws a frame. Black without a tree
    // or for a point outside the picture.
    TLColor getPositionColor(double x, double y);
    bool needGetPostionColor() const;
    void setNeedGetPostionColor(bool need);

    // Stops playback and tears everything down; always true.
    bool stop();
    // Asks for the display thread to go when the player is of no more use: on the main queue,
    // it is torn down (as stop() does) when the view is in no window and the player is stopped;
    // otherwise nothing changes.
    void needCancelThread();

    // Lays the music file into the composition (the compositor's music), repeated to fill the
    // video range: with L the shorter of the file's sound and the music range, pieces of L from
    // the music range's start follow each other from the video range's start, the last one
    // ending with the video range; a music range at least as long as the video range gives one
    // piece of the video range's length. All at the volume. Nothing for a music range of 0.1 s
    // or less or a file without sound. As in the compositor, a piece of 0.1 s or less is left
    // out.
    static void addRepeatMusic(const std::string& path, TLVideoCompositor& composition,
                               const TLTimeRange& videoRange, const TLTimeRange& musicRange,
                               float volume);

    // Runs the edit with the tree's draw lock held, so it never lands inside a frame being drawn.
    // False (nothing run) without a tree.
    bool performEdit(const std::function<void()>& edit);
    // Returns when every display-thread task queued before the call has run.
    void waitUntilDisplayIdle();

    // --- Recording ---
    // Where the next recording is written; empty: "temp_video.mp4" in the private folder.
    void setRecordOutputPath(const std::string& path);
    // False while recording or when no tree can be made; a writer that cannot start is reported
    // through recordFailed.
    bool startRecord(bool withMicrophone);
    // Ends the recording; the delegate hears recordSuccess or recordFailed (none without a
    // delegate: the recording is then abandoned).
    void stopRecord();
    // Abandons the recording; the delegate hears recordCancelled.
    void cancelRecord();
    bool isRecord() const;
    bool isRecordView() const { return isRecord(); }
    // Seconds recorded on the movie's clock (the sound played since the recording began, or the
    // pictures written / frame rate when there is no sound device); 0 when not recording.
    float recordDuration() const;
    // TLAudioPlayerDelegate: the sound sent to the device, kept while recording.
    void playCallback(const float* samples, unsigned frames, unsigned channels) override;

    void setDelegate(const std::weak_ptr<TLTemplatePlayerDelegate>& delegate);
    std::shared_ptr<TLTemplatePlayerDelegate> delegate() const;
    // The bound tree's audio tracks; null without a tree.
    std::shared_ptr<Tolvane::Audio::AudioTrackManager> getAuidoManager() const;
    // Does nothing.
    void hitPoint(double x, double y) {
        (void)x;
        (void)y;
    }
    // Always empty.
    std::vector<TLImage> getPreviewImages(int count) const {
        (void)count;
        return {};
    }

    struct State;

private:
    TLTemplatePlayer(const std::shared_ptr<TLTemplate>& tlTemplate, const std::string& audioPath,
                     double viewWidth, double viewHeight);
    void cancelThread();

    std::unique_ptr<State> mState;
};
