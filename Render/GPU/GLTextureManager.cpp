#include "Render/GPU/GLTextureManager.h"

#include "Render/GPU/Driver.h"
#include "Render/GPU/GLTextureUtil.h"
#include "Render/GPU/PictureFailure.h"

namespace Tolvane::Core {

std::string GLTextureManager::SizeKey(int width, int height, ColorFormat format) {
    std::string key = std::to_string(width);
    key += '_';
    key += std::to_string(height);
    if (format == ColorFormatRGBA16F) key += "_f16";
    return key;
}

GLTextureManager::~GLTextureManager() {
    for (auto& entry : busyTextures) {
        for (const GLTexture& texture : entry.second) DeleteTexture(texture);
    }
    for (auto& entry : freeTextures) {
        for (const GLTexture& texture : entry.second) DeleteTexture(texture);
    }
}

std::shared_ptr<GLTexture> GLTextureManager::generateTexture(int width, int height,
                                                             ColorFormat format) {
    const bool halfFloat = format == ColorFormatRGBA16F;
    const std::string key = SizeKey(width, height, halfFloat ? format : ColorFormatRGBA);
    GLTexture texture;
    auto idle = freeTextures.find(key);
    if (idle != freeTextures.end() && !idle->second.empty()) {
        texture = idle->second.front();
        idle->second.pop_front();
        // The queue hands out its oldest texture but the age list loses its newest age: the
        // ages that remain are those of the textures given back earlier.
        std::list<int32_t>& ages = freeAges[key];
        if (!ages.empty()) ages.pop_back();
        OpenGLSuite* gl = Driver::GL();
        gl->glActiveTexture(GL_TEXTURE0);
        gl->glBindTexture(GL_TEXTURE_2D, texture.id);
        // A user may have switched the texture to mipmapped sampling.
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
    } else {
        // Its storage may be refused (past the driver's largest side, or memory has run out):
        // the frame then fails, naming the picture, and the texture is not pooled.
        const PictureAllocation allocation(PictureFailure::Kind::kTexture, width, height);
        texture = halfFloat ? CreateTextureFloat(width, height, true, nullptr)
                            : CreateTexture(width, height, true, nullptr);
        if (!allocation.taken()) mRefused.insert(texture.id);
    }
    busyTextures[key].push_back(texture);
    auto handed = std::make_shared<GLTexture>();
    handed->id = texture.id;
    handed->width = width;
    handed->height = height;
    handed->upsideDown = false;
    handed->format = halfFloat ? ColorFormatRGBA16F : ColorFormatRGBA;
    handed->manager = this;
    return handed;
}

void GLTextureManager::restoreTexture(GLTexture& texture) {
    // The texture is being destroyed: keep a copy (without the back link) in the pool.
    takeBack(texture);
    texture.manager = nullptr;
}

void GLTextureManager::restoreTexture(std::shared_ptr<GLTexture>& texture) {
    if (!texture) return;
    takeBack(*texture);
    texture->manager = nullptr;
    texture.reset();
}

void GLTextureManager::takeBack(const GLTexture& texture) {
    const std::string key = SizeKey(texture.width, texture.height, texture.format);
    auto busy = busyTextures.find(key);
    if (busy == busyTextures.end()) return;
    std::list<GLTexture>& lent = busy->second;
    auto it = lent.begin();
    while (it != lent.end() && it->id != texture.id) ++it;
    if (it == lent.end()) return;
    lent.erase(it);
    if (mRefused.erase(texture.id) != 0) {
        // Without storage: made again when next asked for.
        DeleteTexture(texture);
        return;
    }

    const int32_t startAge = 1 << ageShift;
    auto idle = freeTextures.find(key);
    if (idle == freeTextures.end()) {
        freeTextures[key].push_back(texture);
        freeAges[key] = {startAge};
        return;
    }
    idle->second.push_back(texture);
    std::list<int32_t>& ages = freeAges[key];
    if (ages.size() < idle->second.size()) {
        ages.push_back(startAge);
    } else {
        ages.back() = startAge;
    }
}

void GLTextureManager::update(bool force) {
    for (auto& entry : freeAges) {
        std::list<int32_t>& ages = entry.second;
        std::deque<GLTexture>& queue = freeTextures[entry.first];
        for (auto age = ages.begin(); age != ages.end();) {
            if (!force && *age >= 2) {
                *age >>= 1;
                ++age;
                continue;
            }
            if (!queue.empty()) {
                DeleteTexture(queue.front());
                queue.pop_front();
            }
            age = ages.erase(age);
        }
    }
}

}  // namespace Tolvane::Core
