// Registers one effect class under one match name from a static initialiser. Each effect
// source file holds one namespace-scope registrar per name it answers for, named after the
// name:
//
//     static RenderEffectRegistrar<GaussianBlurEffect> FastBlurEffect("ADBE Fast Blur");
//
// and the name gets its line in EffectMatchNames.h. A class that answers for several names
// constructs itself under one of them, which must be registered for that same class, so that a
// clone always comes back as the same class.
#pragma once

#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/RenderEffect.h"
#include "Render/Tree/RenderEffectManager.h"

namespace Tolvane::Core {

template <typename EffectClass>
class RenderEffectRegistrar {
public:
    explicit RenderEffectRegistrar(const char* matchName) {
        RenderEffectManager::registerEffect(matchName, &creatObjFunc, &cloneObjFunc);
    }

    static RenderEffect* creatObjFunc(RenderLayer* layer) { return new EffectClass(layer); }

    static RenderEffect* cloneObjFunc(RenderEffect* effect, RenderLayer* layer) {
        const EffectClass* model = dynamic_cast<const EffectClass*>(effect);
        if (model == nullptr) {
            ZELogError("Effect %s is not of the class registered for its name",
                       effect != nullptr ? effect->matchName().c_str() : "(null)");
            return nullptr;
        }
        EffectClass* copy = new EffectClass(*model);
        copy->setParent(layer);
        return copy;
    }
};

}  // namespace Tolvane::Core
