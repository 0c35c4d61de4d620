// The Source Text of a text layer: a keyframe stream of text documents. It belongs to the
// animator property family but is never folded into the per-character records; the text source
// reads the current document from it. It counts as changed on every prepared frame.
#pragma once

#include <memory>

#include "Render/Text/Animators/BaseAnimation.h"
#include "Render/Text/TextDocument.h"

namespace Tolvane::Core {

class AnimateDocument : public BaseAnimation {
public:
    AnimateDocument();
    AnimateDocument(const AnimateDocument& other);

    std::shared_ptr<BaseAnimation> copy() const override;
    // The document in effect at the time (no blending between keys); always raises the flag.
    void prepareForFrame(const TimeUnit& time) override;
    const TextDocument& readValue() {
        mChanged = false;
        return mDocument;
    }
    // Removes every keyframe and makes the document the stream's default; the cached document
    // follows at the next prepareForFrame.
    void setContent(const TextDocument& document);

    const std::shared_ptr<KeyframeStream>& stream() const { return mDocumentStream; }

private:
    std::shared_ptr<KeyframeStream> mDocumentStream;
    TextDocument mDocument;
};

}  // namespace Tolvane::Core
