/*
 * Keeps the text document of the current frame, copied from a single keyframe stream by
 * prepareForFrame or replaced at the stream by setContent.
 */
#include "Render/Text/Animators/AnimateDocument.h"

#include "Render/Foundation/Properties/KeyframeStream.h"

namespace Tolvane::Core {

AnimateDocument::AnimateDocument() : BaseAnimation(kDocument) {
    mDocumentStream =
        addKeyframeStream("ADBE Text Document", "Source Text", PropertyValue::kTextDocument);
    mDocumentStream->setDefaultValue(PropertyValue(TextDocument()));
}

// The cached document is not carried over: the copy holds a default one until its first
// prepareForFrame.
AnimateDocument::AnimateDocument(const AnimateDocument& other)
    : BaseAnimation(other), mDocumentStream(addKeyframeStreamByCopy(other.mDocumentStream)) {}

std::shared_ptr<BaseAnimation> AnimateDocument::copy() const {
    return std::make_shared<AnimateDocument>(*this);
}

void AnimateDocument::prepareForFrame(const TimeUnit& time) {
    if (auto value = mDocumentStream->progress(time.millSeconds())) {
        // Without a value, or with a payload of another type, the previous document stays in
        // effect.
        if (const TextDocument* document = value->payload<TextDocument>()) mDocument = *document;
    }
    mChanged = true;
}

void AnimateDocument::setContent(const TextDocument& document) {
    // The keys go first so that none is left to override the new default.
    mDocumentStream->clearKeyframes();
    mChanged = true;
    mDocumentStream->setDefaultValue(PropertyValue(document));
}

}  // namespace Tolvane::Core
