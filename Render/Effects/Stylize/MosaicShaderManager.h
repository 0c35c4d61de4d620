// The programs of one mosaic effect ("ZE_Super_Mosaic"), generated from text pieces by a key
// (cell shape, transition type, feathered edge) and kept for the life of the effect: each key
// is assembled and built once, the first time a draw needs it, and never enters the tree's
// shader manager. Cell shape 1 is squares, 2 triangles, any other no cells (the base picture
// only); transition 1 is a linear sweep, 2 radial in, 3 radial out, any other none.
//
// Drawing thread only (the programs are GL objects, deleted with the cache).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Render/GPU/GLShader.h"

namespace Tolvane::Core {

struct MosaicRenderParam {
    int shapeType = 1;
    int transitionType = 1;
    bool feather = false;

    bool operator==(const MosaicRenderParam& other) const {
        return shapeType == other.shapeType && transitionType == other.transitionType &&
               feather == other.feather;
    }
};

class MosaicShaderManager {
public:
    static std::string VertexSource();
    static std::string FragmentSource(const MosaicRenderParam& key);

    // The cached program of the key, made and cached on a miss. Whether it builds is seen at
    // its first use.
    std::shared_ptr<GLShader> getShader(const MosaicRenderParam& key);
    // A new program for the key, outside the cache.
    static std::shared_ptr<GLShader> createShader(const MosaicRenderParam& key);
    void purgeAllShaders() { mEntries.clear(); }
    size_t size() const { return mEntries.size(); }

private:
    std::vector<std::pair<MosaicRenderParam, std::shared_ptr<GLShader>>> mEntries;
};

}  // namespace Tolvane::Core
