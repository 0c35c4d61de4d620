// The per-tree pool of same-sized textures. Nearly every intermediate picture of a frame is
// taken from here: when the last shared owner of a pooled texture lets go, the texture returns
// to the idle queue of its size instead of being deleted, and a later request of that size
// reuses it without allocating GPU memory. Idle textures age by one step per frame (update) and
// are deleted when their age runs out: with ageShift 5 an idle texture survives five updates
// and is deleted by the sixth unless it is handed out again first.
//
// Used only on the thread whose GL context owns the tree. The manager must outlive every texture
// it handed out (their destructors call back into it); its destructor deletes the GL textures of
// busy and idle entries alike.
#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>

#include "Render/GPU/GLTexture.h"
#include "Render/GPU/PixelBox.h"

namespace Tolvane::Core {

class GLTextureManager {
public:
    GLTextureManager() = default;
    ~GLTextureManager();

    GLTextureManager(const GLTextureManager&) = delete;
    GLTextureManager& operator=(const GLTextureManager&) = delete;

    // A texture of that size: the idle one given back earliest, its minifying filter reset to
    // linear, or a new one. Its content is undefined until the caller draws or clears it. A new
    // one's storage is checked: one the driver refuses fails the frame (PictureFailure) and is
    // handed out all the same, without storage, and deleted when given back, never pooled.
    // ColorFormatRGBA16F gives a half-float texture (pooled apart from the 8-bit ones); only ask
    // for it where GLGlobalSettings::halfFloatRenderable() says it can be drawn into.
    std::shared_ptr<GLTexture> generateTexture(int width, int height,
                                               ColorFormat format = ColorFormatRGBA);
    // Called by the destructor of a handed-out texture.
    void restoreTexture(GLTexture& texture);
    // Takes the texture back into the idle queue of its size and empties the pointer. A texture
    // that is not listed as busy (given back already, or never lent) is ignored, so that no GL
    // texture can sit in the idle queue twice and be handed to two owners.
    void restoreTexture(std::shared_ptr<GLTexture>& texture);
    // One ageing step of every idle texture (force false), or deletion of all of them (true).
    void update(bool force);

    // "width_height", the key of a size ("width_height_f16" for half-float textures).
    static std::string SizeKey(int width, int height, ColorFormat format = ColorFormatRGBA);

    // A texture given back starts with the age 1 << ageShift.
    int32_t ageShift = 5;
    std::map<std::string, std::deque<GLTexture>> freeTextures;
    std::map<std::string, std::list<GLTexture>> busyTextures;
    std::map<std::string, std::list<int32_t>> freeAges;

private:
    void takeBack(const GLTexture& texture);

    // Names of busy textures whose storage the driver refused.
    std::unordered_set<GLuint> mRefused;
};

}  // namespace Tolvane::Core
