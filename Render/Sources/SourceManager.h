// The decode cache of one render tree, made by the render manager when the tree's render
// settings switch source caching on, with the settings' cache size as its budget. The render
// manager tells it the frame about to be drawn and the next one, the tree's frame rate and
// jumps in time; it answers the frame it was last told.
//
// This form keeps the cache's position and rate only: it holds no decoded frames, so every
// media source decodes through its own frame source whether or not the tree has a cache.
//
// The static helpers pick reduced-resolution variants of media files ("a_ze75.mp4",
// "a_ze50.mp4", "a_ze25.mp4" beside "a.mp4") and are used by every media source.
#pragma once

#include <cstdint>
#include <string>

namespace Tolvane::Core {

class AVSource;
class RenderManager;

class SourceManager {
public:
    // The budget is at least 50 MiB.
    static constexpr int64_t kMinimumCacheSize = 50LL * 1024 * 1024;

    explicit SourceManager(int64_t cacheSize);
    ~SourceManager();
    SourceManager(const SourceManager&) = delete;
    SourceManager& operator=(const SourceManager&) = delete;

    // Binds the cache to the tree and takes its frame rate.
    void loadFromManager(RenderManager* manager);
    // Moves the cache to a composition frame.
    void setFrameIndex(int64_t frame);
    void setFrameRate(double fps);
    // Forgets recorded frame times after a jump.
    void timeChanged();
    // The source left the tree (or was replaced).
    void deleteSource(const std::string& key);

    int64_t frameIndex() const { return mFrameIndex; }
    double frameRate() const { return mFrameRate; }
    int64_t cacheSize() const { return mCacheSize; }
    RenderManager* renderManager() const { return mRenderManager; }

    // The path with the suffix "_ze75" (kind 0), "_ze50" (1) or "_ze25" (2) before the extension
    // of its file name (at the end when the file name has none); other kinds leave it unchanged.
    static std::string AddResolutionSuffix(const std::string& path, int kind);
    // The largest variant allowed for the ratio that exists (the file itself from 0.87, "_ze75"
    // above 0.67, "_ze50" above 0.34, else "_ze25"), falling back to smaller variants and finally
    // to the path itself.
    static std::string GetPathWithResolutionScale(const std::string& path, float ratio);
    // The path itself (scale 1), else the first existing variant (0.75, 0.5, 0.25), which
    // replaces path. False, nothing changed, when none exists.
    static bool FileExist(float& scale, std::string& path);

private:
    RenderManager* mRenderManager = nullptr;
    int64_t mCacheSize;
    int64_t mFrameIndex = -1;
    double mFrameRate = 0.0;
};

}  // namespace Tolvane::Core
