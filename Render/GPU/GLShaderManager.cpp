/*
 * Keeps shader programs in four ordered maps, one per priority, plus a separate compositor cache,
 * and decides from the machine name whether low precision is needed. Registration creates an
 * unbuilt GLShader and sets a change bit; commit clears the bits and builds what the maps hold.
 * One mutex covers the maps and commit's use of the bits.
 */
#include "Render/GPU/GLShaderManager.h"

#include <sys/utsname.h>

#include <cstdlib>
#include <cstring>

namespace Tolvane::Core {

void GLShaderManager::addShader(const std::string& key, const GLShaderProperty& property) {
    const int priority = static_cast<int>(property.priority);
    // The priority indexes an array of four maps, so a value outside 0 to 3 is dropped here.
    if (priority < 0 || priority > 3) return;
    std::lock_guard<std::mutex> lock(mMutex);
    auto& shaders = mShaders[priority];
    // A taken key leaves the change bits alone, so a repeated registration causes no new commit
    // pass.
    if (shaders.count(key) != 0) return;
    auto shader = std::make_shared<GLShader>(property.vertexSource, property.fragmentSource,
                                             property.useGLSL3);
    for (const auto& binding : property.attributeBindings) {
        shader->addAttributeBinding(binding.first, binding.second);
    }
    shaders.emplace(key, std::move(shader));
    markChanged();
}

std::shared_ptr<GLShader> GLShaderManager::getShader(const std::string& key) {
    std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& shaders : mShaders) {
        auto it = shaders.find(key);
        if (it != shaders.end()) return it->second;
    }
    return nullptr;
}

std::shared_ptr<GLShader> GLShaderManager::getShader(const std::string& key,
                                                     GLShaderCachePriority priority) {
    const int index = static_cast<int>(priority);
    if (index < 0 || index > 3) return nullptr;
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mShaders[index].find(key);
    return it == mShaders[index].end() ? nullptr : it->second;
}

void GLShaderManager::commit() {
    // The change bits are written under the lock by addShader on other threads.
    std::lock_guard<std::mutex> lock(mMutex);
    // The mutex is not recursive and is held through the builds: overrides of stateChanged and
    // handleChanged must not call the locking methods.
    if (!stateChanged()) return;
    handleChanged();
    for (const auto& shaders : mShaders) {
        for (const auto& entry : shaders) entry.second->buildShader();
    }
}

void GLShaderManager::addCompositeShader(const std::string& key,
                                         const std::shared_ptr<GLShader>& shader) {
    std::lock_guard<std::mutex> lock(mMutex);
    // Programs dropped here live on while a caller still shares them.
    if (mCompositeShaders.size() > kMaxCompositeShaders) mCompositeShaders.clear();
    mCompositeShaders[key] = shader;
}

std::shared_ptr<GLShader> GLShaderManager::getCompositeShader(const std::string& key) {
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mCompositeShaders.find(key);
    return it == mCompositeShaders.end() ? nullptr : it->second;
}

size_t GLShaderManager::compositeShaderCount() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mCompositeShaders.size();
}

bool NeedLowPrecisionForMachine(const char* machine) {
    if (machine == nullptr) return false;
    const char* word = std::strstr(machine, "iPhone");
    if (word == nullptr) return false;
    // The first comma must follow the word, as in "iPhone7,2"; strtol then stops at it and yields
    // 7, which is below 8, while "iPhone10,3" yields 10 and gives false.
    const char* comma = std::strchr(machine, ',');
    if (comma == nullptr || comma < word) return false;
    const long generation = std::strtol(word + std::strlen("iPhone"), nullptr, 10);
    return generation < 8;
}

bool neddLowP() {
    struct utsname info;
    if (uname(&info) != 0) return false;
    return NeedLowPrecisionForMachine(info.machine);
}

}  // namespace Tolvane::Core
