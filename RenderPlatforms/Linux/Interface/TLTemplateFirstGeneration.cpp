// The template handle's way to the first-generation replace manager of the bound tree.
#include "Render/Import/RenderContext.h"
#include "Render/Sources/ReplaceSourceManager.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "tolvane/TLTemplate.h"

void TLTemplate::setFirstGenerationRecords(const std::string& json) {
    mHasFirstGenerationRecords = true;
    mFirstGenerationRecords = json;
}

void TLTemplate::applyFirstGeneration() {
    mFirstGeneration = TLFirstGenerationResult();
    if (mRenderContext == nullptr) return;
    if (mFirstGenerationMode == kFirstGenerationOff && !mHasFirstGenerationRecords) return;
    Tolvane::Core::ReplaceSourceManager* manager = mRenderContext->replaceSourceManager();
    if (mFirstGenerationMode != kFirstGenerationOff) {
        // A normal template's pass gives its text overrides at once and lists nothing: its
        // counts are those of the list.
        Tolvane::Core::ReplaceSourceManager::Counts normalPass;
        std::vector<Tolvane::Core::ReplaceableData> list = manager->getReplacedLayers(&normalPass);
        // Read while the layers are those the list was made for.
        for (const Tolvane::Core::ReplaceableData& record : list) {
            TLFirstGenerationEntry entry;
            entry.found = record.found;
            for (const Tolvane::Core::RenderAVLayer* layer : record.layers) {
                entry.layerKeys.push_back(layer->uiKey());
            }
            for (const Tolvane::Core::RenderComp* comp : record.comps) {
                entry.compositions.push_back(comp->name());
            }
            entry.entry = record.json;
            entry.mainFile = record.mainFile;
            mFirstGeneration.list.push_back(std::move(entry));
        }
        if (mFirstGenerationMode == kFirstGenerationReplace) {
            const Tolvane::Core::ReplaceSourceManager::Counts counts = manager->replace(list);
            mFirstGeneration.listApplied = counts.applied + normalPass.applied;
            mFirstGeneration.listPassedOver = counts.passedOver + normalPass.passedOver;
        }
    }
    if (mHasFirstGenerationRecords) {
        const Tolvane::Core::ReplaceSourceManager::Counts counts =
            manager->replace_s(mFirstGenerationRecords);
        mFirstGeneration.recordsApplied = counts.applied;
        mFirstGeneration.recordsPassedOver = counts.passedOver;
    }
}
