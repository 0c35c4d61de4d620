// Registers one layer-style class under its registry name from a static initialiser. Each style
// source file holds one namespace-scope registrar named after the style:
//
//     static RenderLayerStyleRegistrar<DropShadowLayerStyle>
//     DropShadowLayerStyleHelper("dropShadow/enabled");
//
// and the name gets its line in LayerStyleNames.h. The class constructs its parameter group
// under that same name, so a clone always finds its function.
#pragma once

#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderLayerStyle.h"
#include "Render/Tree/Layers/RenderLayerStyleManager.h"

namespace Tolvane::Core {

template <typename StyleClass>
class RenderLayerStyleRegistrar {
public:
    explicit RenderLayerStyleRegistrar(const char* name) {
        RenderLayerStyleManager::registerLayerStyle(name, &creatObjFunc, &cloneObjFunc);
    }

    static RenderLayerStyle* creatObjFunc(RenderAVLayer* layer) { return new StyleClass(layer); }

    static RenderLayerStyle* cloneObjFunc(RenderLayerStyle* style, RenderAVLayer* layer) {
        const StyleClass* model = dynamic_cast<const StyleClass*>(style);
        if (model == nullptr) {
            ZELogError("Layer style %s is not of the class registered for its name",
                       style != nullptr ? style->passName().c_str() : "(null)");
            return nullptr;
        }
        StyleClass* copy = new StyleClass(*model);
        copy->setParent(layer);
        return copy;
    }
};

}  // namespace Tolvane::Core
