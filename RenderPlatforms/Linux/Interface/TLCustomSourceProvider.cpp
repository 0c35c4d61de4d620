#include "tolvane/TLCustomSourceProvider.h"

#include "Render/GPU/GLTexture.h"
#include "Render/Sources/CustomFrameClient.h"
#include "Render/Sources/CustomSourceProvider.h"
#include "tolvane/TLCustomSourceProviderDelegate.h"

using Tolvane::Core::BaseVideoSourceProvider;
using Tolvane::Core::ColorFormat;
using Tolvane::Core::CustomSourceProvider;
using Tolvane::Core::GLTexture;

namespace {

// The engine side's view of the application object, which it must not keep alive: every call
// locks the weak reference and answers as an absent application once it is gone.
class ApplicationClient : public Tolvane::Core::CustomFrameClient {
public:
    explicit ApplicationClient(std::weak_ptr<TLCustomSourceProvider> application)
        : mApplication(std::move(application)) {}

    bool isAlive() const override { return !mApplication.expired(); }
    double fps() const override {
        const auto app = mApplication.lock();
        return app ? app->fps() : 0;
    }
    int width() const override {
        const auto app = mApplication.lock();
        return app ? app->width() : 0;
    }
    int height() const override {
        const auto app = mApplication.lock();
        return app ? app->height() : 0;
    }
    double duration() const override {
        const auto app = mApplication.lock();
        return app ? app->duration() : 0;
    }
    bool isValid() const override {
        const auto app = mApplication.lock();
        return app && app->isValid();
    }
    std::string getFilePath() const override {
        const auto app = mApplication.lock();
        return app ? app->getFilePath() : std::string();
    }
    bool updateTexture(std::shared_ptr<GLTexture>* texture, double time) override {
        const auto app = mApplication.lock();
        return app ? app->updateTexture(texture, time) : false;
    }
    ColorFormat outputColorFormat() const override {
        const auto app = mApplication.lock();
        return app ? app->outputColorFormat() : Tolvane::Core::ColorFormatNone;
    }
    uint8_t* getCurrentFrameData() override {
        const auto app = mApplication.lock();
        return app ? app->getCurrentFrameData() : nullptr;
    }

private:
    std::weak_ptr<TLCustomSourceProvider> mApplication;
};

}  // namespace

TLCustomSourceProvider::TLCustomSourceProvider(int width, int height, double frameRate,
                                               double duration)
    : mWidth(width), mHeight(height), mFps(frameRate), mDuration(duration) {}

TLCustomSourceProvider::~TLCustomSourceProvider() = default;

std::shared_ptr<TLCustomSourceProvider> TLCustomSourceProvider::create(int width, int height,
                                                                       double frameRate,
                                                                       double duration) {
    return std::make_shared<TLCustomSourceProvider>(width, height, frameRate, duration);
}

std::shared_ptr<TLCustomSourceProviderDelegate> TLCustomSourceProvider::delegate() const {
    std::lock_guard<std::mutex> lock(mDelegateMutex);
    return mDelegate.lock();
}

void TLCustomSourceProvider::setDelegate(const std::weak_ptr<TLCustomSourceProviderDelegate>& d) {
    std::lock_guard<std::mutex> lock(mDelegateMutex);
    mDelegate = d;
}

std::shared_ptr<BaseVideoSourceProvider> TLCustomSourceProvider::getBaseProvier() {
    std::lock_guard<std::mutex> lock(mProviderMutex);
    // Made here rather than in the constructor: the engine side reads the metadata through the
    // virtual methods, which a subclass overrides only once it is fully constructed.
    if (!mProvider) {
        mProvider = std::make_shared<CustomSourceProvider>(
            std::make_shared<ApplicationClient>(weak_from_this()));
    }
    return mProvider;
}

double TLCustomSourceProvider::fps() { return mFps; }

int TLCustomSourceProvider::width() { return mWidth; }

int TLCustomSourceProvider::height() { return mHeight; }

double TLCustomSourceProvider::duration() { return mDuration; }

bool TLCustomSourceProvider::isValid() { return delegate() != nullptr; }

std::string TLCustomSourceProvider::getFilePath() { return std::string(); }

bool TLCustomSourceProvider::ownTexture() { return true; }

bool TLCustomSourceProvider::updateTexture(std::shared_ptr<GLTexture>* texture, double time) {
    const std::shared_ptr<TLCustomSourceProviderDelegate> d = delegate();
    if (!d || texture == nullptr) return false;
    uint32_t name = 0;
    bool flip = false;
    if (!d->updateTexture(&name, time, &flip)) return false;
    if (*texture) {
        (*texture)->id = name;
        (*texture)->upsideDown = flip;
    } else {
        *texture = std::make_shared<GLTexture>(name, mWidth, mHeight, flip,
                                               Tolvane::Core::ColorFormatRGBA);
    }
    return true;
}

ColorFormat TLCustomSourceProvider::outputColorFormat() {
    return isValid() ? Tolvane::Core::ColorFormatRGBA : Tolvane::Core::ColorFormatNone;
}

uint8_t* TLCustomSourceProvider::getCurrentFrameData() { return nullptr; }
