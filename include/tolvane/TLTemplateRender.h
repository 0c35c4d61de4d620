// TLTemplateRender: exports a template, or a frame range of it, to an MP4 file (H.264 yuv420p at
// the even output size and the template's frame rate, AAC 44100 Hz stereo carrying the template's
// mixed sound: the loop music given here, the sound of its videos when kept, the application's
// audio items).
//
// Use: create() on a template made for export (TLTemplate::kTypeRender); set the bit rate, the
// range and the output path; commit() (directly or through the template's commit()), which builds
// the render tree on the exporter's render thread and binds it to the template; then start().
// The delegate hears started, progress and exactly one of finished, failed or cancelled (a
// failure it cannot be told of, for want of memory, still ends the export: isRender() turns
// false and waitUntilDone() returns). An exporter exports once per commit: after the export
// ended, start() refuses until the next commit(). A second commit() releases the first set of
// resources; commit() and start() are refused while an export runs.
//
// The file starts at time 0 with the range's first frame, and its sound starts at the range's
// start. It is written under a private name and appears at the output path only when complete:
// a failed or cancelled export (even one cancelled after its last frame) writes and replaces
// nothing. Without an output path the file goes to a new unique name in the process's private
// temporary folder.
//
// Threads: drawing and reading frames back run on the render thread "com.tl.render.task"
// (shortened to the 15 characters Linux keeps), encoding on a thread of its own fed through a
// small bounded queue. Settings, commit, start and cancel run on the application's thread.
#pragma once

#include <memory>
#include <string>

#include "tolvane/TLTemplate.h"
#include "tolvane/TLTemplateRenderDelegate.h"

class TLTemplateRender : public TLTemplateDelegate,
                         public std::enable_shared_from_this<TLTemplateRender> {
public:
    // The music file of the template's folder (music.mp3, music.aac or music.wav), the usual loop
    // audio of an export; empty when there is none.
    static std::string templateMusicPath(const TLTemplate& tlTemplate);

    // Null, with a log line, for a null template or one not made for export.
    static std::shared_ptr<TLTemplateRender> create(const std::shared_ptr<TLTemplate>& tlTemplate,
                                                    const std::string& audioPath);
    ~TLTemplateRender() override;  // stops a running export (without callbacks) and releases
    TLTemplateRender(const TLTemplateRender&) = delete;
    TLTemplateRender& operator=(const TLTemplateRender&) = delete;

    // Bits per pixel (default 0.25); sets the bit rate to (int)(fps x width x height x bpp).
    void setBpp(float bpp);
    float bpp() const;
    // Average video bit rate in bit/s; sets bpp to rate / (fps x width x height). A rate of 0 or
    // less is ignored (with a log line).
    void setBitRate(int bitRate);
    int bitRate() const;
    // Limits the export to duration seconds from start; call before commit(). start = (int)(fps x
    // s), end = (int)(fps x d + start), cut to the template's end. False (the earlier range kept)
    // for a template of no frames, an empty range or one starting at or after the end.
    bool setRenderTimeRangeStartTime(float start, float duration);
    // Frames [startIndex, endIndex) are exported; endIndex 0: the whole template.
    int startIndex() const;
    int endIndex() const;
    // The size of the written video: the template's output size (its resolution ratio applied,
    // set on the template before create()) rounded down to even numbers.
    int videoWidth() const;
    int videoHeight() const;

    // Where the finished file goes; empty: a unique MP4 file in the private temporary folder.
    // The name picks the container: ".mov" writes QuickTime, ".m4v" M4V, any other MP4.
    void setOutputPath(const std::string& path);
    const std::string& outputPath() const;
    void setDelegate(const std::weak_ptr<TLTemplateRenderDelegate>& delegate);
    std::shared_ptr<TLTemplateRenderDelegate> delegate() const;
    const std::shared_ptr<TLTemplate>& tlTemplate() const;

    // TLTemplateDelegate: builds the render tree on the render thread and binds it to the
    // template. False, with error() set, when the template is invalid, a camera template, fails
    // to load, or an export is running.
    bool commit() override;
    // Why the last commit() failed ("its layer 1 carries more than 256 effects" for a template
    // refused as too heavy to draw); empty after one that succeeded.
    const std::string& error() const;
    std::string getLoopAudioPath() override;

    // Begins the export. False when the template is invalid, nothing is committed, or an export
    // is already running.
    bool start();
    // Stops a running export after the frame being drawn; the delegate hears
    // templateRenderCancelled before this returns and nothing is written.
    void cancel();
    // An export is running.
    bool isRender() const;
    // Blocks until a started export has ended and its callbacks were posted (not on the render
    // thread).
    void waitUntilDone();

    // The render tree's audio tracks; null when nothing is committed.
    std::shared_ptr<Tolvane::Audio::AudioTrackManager> getAuidoManager() const;

    struct State;

private:
    TLTemplateRender(const std::shared_ptr<TLTemplate>& tlTemplate, const std::string& audioPath);

    std::unique_ptr<State> mState;
};
