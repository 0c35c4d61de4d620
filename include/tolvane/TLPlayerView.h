// TLPlayerView: the surface a TLTemplatePlayer presents into. The player draws each frame at the
// template's output size (times the content scale rule below) and hands the picture to the view,
// which keeps the latest one: a window (TLPlayerWindow) shows it, a headless program reads it
// back or only counts the presents. The view draws nothing itself; it tells its delegate when its
// frame or layout changes so the owner can adapt the content scale.
//
// Threads: the frame and layout calls come from the application's thread and notify the delegate
// there; present() comes from the player's display thread; the readers may be called from any
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "tolvane/TLTemplate.h"

class TLPlayerViewDelegate {
public:
    virtual ~TLPlayerViewDelegate() = default;
    virtual void updateContentScale() {}
};

class TLPlayerView {
public:
    // A view of width x height points (the application's window size).
    TLPlayerView(double width, double height);
    TLPlayerView(const TLPlayerView&) = delete;
    TLPlayerView& operator=(const TLPlayerView&) = delete;

    // Stores the delegate weakly; a delegate that is set is notified at once.
    void setDelegate(const std::weak_ptr<TLPlayerViewDelegate>& delegate);
    std::shared_ptr<TLPlayerViewDelegate> delegate() const { return mDelegate.lock(); }
    // Frame and bounds changes and layout passes notify the delegate.
    void setFrame(double width, double height);
    void setBounds(double width, double height) { setFrame(width, height); }
    void layoutSubviews();
    double frameWidth() const;
    double frameHeight() const;
    // Whether the view is shown in a window: the application says so when it puts the view into
    // a window or takes it out (false at first). A player whose view is in no window may let its
    // display thread go (TLTemplatePlayer::needCancelThread).
    void setInWindow(bool inWindow);
    bool isInWindow() const;
    // Pixels per point of the drawable; the player sets it from the template's output size.
    void setContentsScale(double scale);
    double contentsScale() const;

    // The display thread: the picture just drawn, RGBA rows from the top with the given stride.
    void present(const uint8_t* rgba, int width, int height, int stride);
    // Called on the display thread with every picture presented from now on, once the view keeps
    // it (null stops the calls). The picture stays valid for the call only.
    using PresentObserver = std::function<void(const TLImage& picture)>;
    void setPresentObserver(PresentObserver observer);
    // Pictures presented so far.
    int64_t presentCount() const;
    // Copies the latest picture (false before the first present).
    bool copyLastFrame(TLImage& image) const;
    // Copies the latest picture when it is newer than `seen` (a present count); updates seen.
    bool copyFrameIfNewer(TLImage& image, int64_t& seen) const;

private:
    void notify();

    std::weak_ptr<TLPlayerViewDelegate> mDelegate;
    mutable std::mutex mMutex;
    double mWidth;
    double mHeight;
    double mScale = 1.0;
    bool mInWindow = false;
    TLImage mFrame;
    int64_t mPresents = 0;
    PresentObserver mObserver;
};
