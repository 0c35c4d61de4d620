/*
 * Copies a core template asset record into the platform handle's fields; a null record leaves the
 * handle unchanged, and a source type of zero marks it as not valid.
 */
#include "tolvane/TLTemplateAsset.h"

#include "Render/Import/Model/TemplateAsset.h"

void TLTemplateAsset::setValue(const Tolvane::Core::TemplateAsset* row) {
    if (!row) return;
    mIsValid = row->sourceType != 0;
    mKey = row->key;
    mUiKey = row->uiKey;
    mName = row->name;
    mAssetJson = row->assetJson;
    mWidth = row->width;
    mHeight = row->height;
    mIsReplaceable = row->replaceable;
    mReplaceType = static_cast<unsigned int>(row->replaceType);
    mSourceType = static_cast<unsigned int>(row->sourceType);
}
