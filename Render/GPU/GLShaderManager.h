// The per-tree registry of shader programs, keyed by text (effects use their match name, passes
// their pass name and "_"-joined feature numbers), in four maps by GLShaderCachePriority; the
// first registration of a key at a priority wins. Registration may happen on any thread (while
// templates and effects are built); programs are built on the drawing thread by their first
// useProgram (the tree never calls commit, so programs it does not draw with are never
// compiled), or all at once by commit. A small replaceable cache
// holds the layer compositor's programs (at most 31; it starts afresh when it would hold more).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "Render/GPU/GLShader.h"
#include "Render/GPU/GLShaderProperty.h"

namespace Tolvane::Core {

class GLShaderManager {
public:
    GLShaderManager() = default;
    virtual ~GLShaderManager() = default;

    GLShaderManager(const GLShaderManager&) = delete;
    GLShaderManager& operator=(const GLShaderManager&) = delete;

    // Registers a program (no GL work) unless the key is taken at that priority.
    void addShader(const std::string& key, const GLShaderProperty& property);
    // The first match in the maps of priority 0, 1, 2, 3; empty when none.
    std::shared_ptr<GLShader> getShader(const std::string& key);
    std::shared_ptr<GLShader> getShader(const std::string& key, GLShaderCachePriority priority);
    // Builds every registered program when something was registered since the last commit:
    // priority 0 first, keys in ascending order within a priority.
    void commit();

    void addCompositeShader(const std::string& key, const std::shared_ptr<GLShader>& shader);
    std::shared_ptr<GLShader> getCompositeShader(const std::string& key);
    size_t compositeShaderCount();

    // Change bits: a new manager counts as changed, so its first commit runs.
    void markChanged() { mChanged |= 1; }
    virtual bool stateChanged() const { return mChanged != 0; }
    virtual void handleChanged() { mChanged = 0; }

    // The compositor's cache is emptied before an addition when it holds more than this.
    static constexpr size_t kMaxCompositeShaders = 30;

private:
    int32_t mChanged = 1;
    std::mutex mMutex;
    std::map<std::string, std::shared_ptr<GLShader>> mCompositeShaders;
    std::array<std::map<std::string, std::shared_ptr<GLShader>>, 4> mShaders;
};

// True on a phone whose machine identifier ("iPhone7,2") has a generation below 8: such devices
// need lower shader precision. False everywhere else.
bool neddLowP();
// The rule of neddLowP for a given machine identifier.
bool NeedLowPrecisionForMachine(const char* machine);

}  // namespace Tolvane::Core
