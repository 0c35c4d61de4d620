// Pictures an application feeds to a replaceable layer frame by frame instead of a media file.
// The application creates one with the size, frame rate and length of its pictures (always
// through std::make_shared or create(): the engine reaches the object through a weak
// reference), and either sets a delegate that draws each frame into a GL texture, or subclasses
// this class and overrides the virtual methods, which are what the engine calls.
//
// getBaseProvier gives the engine-side frame source that the template handle registers. The
// engine holds this object only weakly: when the application lets go of it, its source simply
// stops delivering frames, and neither side keeps the other alive. The engine reads the size,
// rate and length once, when the engine-side source is made.
//
// The texture named by the delegate stays the application's: the engine never deletes or
// recycles it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class TLCustomSourceProviderDelegate;

namespace Tolvane::Core {
class BaseVideoSourceProvider;
class GLTexture;
// The engine's pixel layouts (0 none, 1 RGB, 2 RGBA), declared opaquely so that this header
// stands alone.
enum ColorFormat : int32_t;
}  // namespace Tolvane::Core

class TLCustomSourceProvider : public std::enable_shared_from_this<TLCustomSourceProvider> {
public:
    TLCustomSourceProvider(int width, int height, double frameRate, double duration);
    virtual ~TLCustomSourceProvider();
    TLCustomSourceProvider(const TLCustomSourceProvider&) = delete;
    TLCustomSourceProvider& operator=(const TLCustomSourceProvider&) = delete;

    static std::shared_ptr<TLCustomSourceProvider> create(int width, int height, double frameRate,
                                                          double duration);

    // The delegate is held weakly.
    std::shared_ptr<TLCustomSourceProviderDelegate> delegate() const;
    void setDelegate(const std::weak_ptr<TLCustomSourceProviderDelegate>& delegate);

    // The engine-side frame source of this object, made on the first call (the object must be
    // owned by a shared pointer by then). The same source on every call.
    std::shared_ptr<Tolvane::Core::BaseVideoSourceProvider> getBaseProvier();

    // What the engine calls; the defaults use the values given at construction and the
    // delegate. Called on the drawing thread, except the size, rate and length, which are read
    // on the thread that makes the engine-side source.
    virtual double fps();
    virtual int width();
    virtual int height();
    virtual double duration();
    // True when a delegate is set.
    virtual bool isValid();
    virtual std::string getFilePath();
    virtual bool ownTexture();
    // Asks the delegate for the frame at time and describes its texture into *texture: a held
    // texture takes the delegate's name and orientation, an empty pointer receives a new texture
    // of this object's size. False, leaving *texture as it was, when there is no delegate or it
    // delivered nothing.
    virtual bool updateTexture(std::shared_ptr<Tolvane::Core::GLTexture>* texture, double time);
    // 2 (four bytes per pixel) when valid, else 0.
    virtual Tolvane::Core::ColorFormat outputColorFormat();
    // A malloc'd copy of the current frame for the decode cache; none by default.
    virtual uint8_t* getCurrentFrameData();

private:
    std::mutex mProviderMutex;
    std::shared_ptr<Tolvane::Core::BaseVideoSourceProvider> mProvider;
    int mWidth;
    int mHeight;
    double mFps;
    double mDuration;
    mutable std::mutex mDelegateMutex;
    std::weak_ptr<TLCustomSourceProviderDelegate> mDelegate;
};
