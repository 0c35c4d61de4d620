/*
 * Holds the last picture presented along with the view's size, scale and window state, guarded by
 * a mutex. present copies the pixels in, counts the picture and calls the observer; readers copy
 * it out, and the count lets them skip one they have seen. Changes of size and layout are passed
 * to a weakly held delegate.
 */
#include "tolvane/TLPlayerView.h"

#include <cstring>

TLPlayerView::TLPlayerView(double width, double height) : mWidth(width), mHeight(height) {}

void TLPlayerView::setDelegate(const std::weak_ptr<TLPlayerViewDelegate>& delegate) {
    mDelegate = delegate;
    // A new delegate is told at once and need not wait for the next change of size.
    notify();
}

void TLPlayerView::setFrame(double width, double height) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mWidth = width;
        mHeight = height;
    }
    // Called after the lock has ended: the delegate may ask for frameWidth or contentsScale, which
    // take the same non-recursive mutex and would deadlock otherwise.
    notify();
}

void TLPlayerView::layoutSubviews() { notify(); }

double TLPlayerView::frameWidth() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mWidth;
}

double TLPlayerView::frameHeight() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mHeight;
}

void TLPlayerView::setInWindow(bool inWindow) {
    std::lock_guard<std::mutex> lock(mMutex);
    mInWindow = inWindow;
}

bool TLPlayerView::isInWindow() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mInWindow;
}

// Does not notify, so a delegate may set the scale from within updateContentScale without being
// called again.
void TLPlayerView::setContentsScale(double scale) {
    std::lock_guard<std::mutex> lock(mMutex);
    mScale = scale;
}

double TLPlayerView::contentsScale() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mScale;
}

void TLPlayerView::notify() {
    // A delegate that is gone gives null and is passed over; a living one is kept alive for the
    // length of the call.
    if (auto delegate = mDelegate.lock()) delegate->updateContentScale();
}

void TLPlayerView::present(const uint8_t* rgba, int width, int height, int stride) {
    if (rgba == nullptr || width <= 0 || height <= 0 || stride < width * 4) return;
    PresentObserver observer;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const size_t row = static_cast<size_t>(width) * 4;
        mFrame.width = width;
        mFrame.height = height;
        mFrame.rgba.resize(row * static_cast<size_t>(height));  // keeps its memory between frames
        for (int y = 0; y < height; ++y) {
            // Copying row by row drops the padding of the source. At width 100 and stride 512, row
            // 2 goes from byte 1024 of the source to byte 800 of the stored picture.
            std::memcpy(mFrame.rgba.data() + row * static_cast<size_t>(y),
                        rgba + static_cast<size_t>(stride) * static_cast<size_t>(y), row);
        }
        ++mPresents;
        // Copied so that it can be called after the lock ends, even if setPresentObserver replaces
        // it meanwhile.
        observer = mObserver;
    }
    // Only this thread writes the picture, so it can be read without the lock; readers on other
    // threads only read it too.
    if (observer) observer(mFrame);
}

void TLPlayerView::setPresentObserver(PresentObserver observer) {
    std::lock_guard<std::mutex> lock(mMutex);
    mObserver = std::move(observer);
}

int64_t TLPlayerView::presentCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mPresents;
}

bool TLPlayerView::copyLastFrame(TLImage& image) const {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mPresents == 0) return false;
    image.width = mFrame.width;
    image.height = mFrame.height;
    image.rgba.assign(mFrame.rgba.begin(), mFrame.rgba.end());
    return true;
}

// seen is the caller's own mark and pictures are not queued: with seen at 3 and five presented,
// the caller gets the fifth and seen becomes 5. On false, both arguments are left as they were.
bool TLPlayerView::copyFrameIfNewer(TLImage& image, int64_t& seen) const {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mPresents == 0 || mPresents == seen) return false;
    seen = mPresents;
    image.width = mFrame.width;
    image.height = mFrame.height;
    image.rgba.assign(mFrame.rgba.begin(), mFrame.rgba.end());
    return true;
}
