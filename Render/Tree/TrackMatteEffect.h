// "ZE_TrackMatte": mattes the layer it sits on by a picture from a file of the template. The
// layer's picture keeps its colour and has its alpha multiplied by the matte's luma, inverted
// luma, alpha or inverted alpha at the same texture coordinate (matte types 0 to 3; any other
// type leaves the picture as it is). Independent of the layer's own track matte, which takes
// the layer above and is applied by the compositor.
//
// The matte file is a name the template gives: it is resolved inside the template folder (a
// name that would leave it is refused, with one warning, and behaves as a missing file). The
// effect makes the file's source in the render manager on its first frame and removes it when
// the file changes or the effect goes; the layer registers as the source's user. A missing or
// unreadable matte multiplies with the tree's placeholder picture.
//
// No parameter streams. Drawing thread only.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Render/GPU/GLShader.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class AVSource;
class RenderAVLayer;

class TrackMatteEffect : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_TrackMatte";
    enum MatteType : int32_t {
        kMatteLuma = 0,
        kMatteLumaInverted = 1,
        kMatteAlpha = 2,
        kMatteAlphaInverted = 3,
        kMatteNone = 4,
    };

    explicit TrackMatteEffect(RenderLayer* layer);
    // The matte type and file; the copy makes its own source on its first frame.
    TrackMatteEffect(const TrackMatteEffect& other);
    ~TrackMatteEffect() override;

    // The template's name of the matte file; takes effect on the next frame. The same file
    // again changes nothing.
    void setMatteFile(const std::string& name);
    const std::string& matteFile() const { return mMatteFile; }
    // Takes effect on the next frame.
    void setMatteType(int type);
    int matteType() const { return mMatteType; }
    AVSource* matteSource() const { return mMatteSource; }

    void prepareForFrame(const TimeUnit& time) override;
    // The input with its alpha matted into the current destination; false for no input.
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void generateSourceTime(const TimeUnit& time,
                            std::map<std::string, std::vector<double>>& sourceTimes,
                            std::set<std::string>& visited) override;
    void unprepare() override;

    // Registers the program of a matte type in the layer's shader manager (first wins).
    void addShaderToManager(int type);
    static std::string ShaderKey(int type);
    static std::string getFragmentFunction(int type);

private:
    RenderAVLayer* parentAVLayer() const;
    // The path of the matte name inside the template folder; empty when refused.
    std::string resolvedMatteFile() const;
    void makeMatteSource();
    void removeMatteSource();
    // The matte source while the registry still holds it under its key: the tree deletes its
    // sources before the layers of its main composition, whose effects go last.
    AVSource* liveMatteSource() const;

    std::shared_ptr<GLShader> mShader;
    AVSource* mMatteSource = nullptr;
    std::string mMatteSourceKey;
    std::string mMatteFile;
    bool mFileChanged = true;
    int32_t mMatteType = kMatteLuma;
    bool mShaderDirty = true;
};

}  // namespace Tolvane::Core
