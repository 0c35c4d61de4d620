// The text layer's source: change flags, overrides against Source Text keyframes, copies, and
// the text source that hands the provider's texture to the layer.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Render/Foundation/Interpolators/ProgressInterpolatorType.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/TextSourceProvider.h"
#include "Render/Sources/TextSourceRender.h"
#include "Render/Text/TextDocument.h"
#include "Render/Tree/Layers/RenderTextLayer.h"
#include "TextLayerTesting.h"
#include "ThreeDFixture.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

// Gives each test a 160 x 80 composition and documents in the monospaced font. Without that font
// SetUp skips before makeTree, and the test body does not run.
class TextSourceProviderTest : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        mMono = MonoFontFile();
        if (mMono.empty()) GTEST_SKIP() << "DejaVu Sans Mono missing";
        makeTree(160, 80);
    }

    TextDocument document(const std::string& content) const {
        TextDocument d;
        d.content = content;
        d.fontSize = 40;
        d.fontFile = mMono;
        d.fillColor = 0xFFFFFFFFu;
        return d;
    }

    std::string mMono;
};

TEST_F(TextSourceProviderTest, ChangeFlagsDecideWhatIsRedone) {
    RenderTextLayer* layer = mManager->addText(document("AB"));
    TextSourceProvider& provider = *layer->provider();
    // A new provider starts with all four low bits set, 15 = 8 + 4 + 2 + 1. The copy made below
    // starts at 11 = 8 + 2 + 1, so the bit of value 4 is not set in it.
    EXPECT_EQ(provider.changeFlags(), 15u);
    EXPECT_TRUE(provider.textChanged());
    TextSourceProvider copy(provider);
    EXPECT_EQ(copy.changeFlags(), 11u);

    // A keyframe at 1 s that changes only the alignment.
    TextDocument aligned = document("AB");
    aligned.alignment = 2;
    // Hold keyframes keep the first document in force until 1 s, so the frames at 0 and 0.5 s see
    // the same text and only the second keyframe brings a change.
    provider.sourceTextStream()->addKeyframe(0, PropertyValue(document("AB")), kInterpolatorHold);
    provider.sourceTextStream()->addKeyframe(1000, PropertyValue(aligned), kInterpolatorHold);

    // Drawing consumes the pending flags. The checks that follow rely on this, since any flag left
    // over would also show up in the last expectation.
    drawAt(0.0);
    EXPECT_EQ(provider.changeFlags(), 0u);
    EXPECT_FALSE(provider.textChanged());
    // Holding this reference keeps the texture alive, so a newly made one cannot reuse its address
    // and pass the pointer comparisons below.
    std::shared_ptr<GLTexture> drawn = provider.render()->texture();
    ASSERT_TRUE(drawn);

    // An unchanged frame hands the same texture back without drawing.
    drawAt(0.5);
    EXPECT_EQ(provider.render()->texture(), drawn);
    std::shared_ptr<GLTexture> out;
    // out starts empty, so finding the drawn texture in it shows that the call itself handed the
    // texture over.
    EXPECT_TRUE(provider.updateTextureWithCurrentFrameData(nullptr, out));
    EXPECT_EQ(out, drawn);

    // No frame is drawn here: the provider is told directly of the document at 1 s. It differs
    // from the drawn one in alignment alone, so the layout flag must be the only one raised.
    provider.handleTextDocChanged(TimeUnit(1.0, 1.0));
    EXPECT_EQ(provider.changeFlags(), static_cast<uint32_t>(TextSourceProvider::kChangeLayout));
}

TEST_F(TextSourceProviderTest, OverridesShieldTheirSettingsFromLaterKeyframes) {
    RenderTextLayer* layer = mManager->addText(document("AB"));
    TextSourceProvider& provider = *layer->provider();
    UserTextData overrides;
    overrides.setFillColor(ColorT<float>(1, 0, 0, 1));
    overrides.setAdapt(-1);
    provider.setUserTextData(&overrides);
    drawAt(0.0);
    // The builder's colour has alpha in its top byte, then red, green and blue: the override (1,
    // 0, 0, 1) becomes 0xFFFF0000.
    EXPECT_EQ(provider.getTextBuilder()->fontColor, 0xFFFF0000u);
    EXPECT_FALSE(provider.getTextBuilder()->adaptive);
    // The overrides were handed over once and cleared after the redraw.
    EXPECT_EQ(provider.userTextData().changedFlags(), 0u);

    TextDocument later = document("AB");
    // The later document changes one overridden setting, the fill, and one that is not, the size.
    // After the next draw the fill is still red while the size has gone from 40 to 50, so the
    // shield works per setting and not on the whole document.
    later.fillColor = 0xFF00FF00u;
    later.fontSize = 50;
    provider.setSourceTextDocument(later);
    drawAt(0.1);
    EXPECT_EQ(provider.getTextBuilder()->fontColor, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(provider.getTextBuilder()->fontSize, 50.0f);
    // The mask outlives the change flags, which were already zero after the first draw; it still
    // names both overridden settings.
    EXPECT_EQ(provider.overriddenMask(),
              static_cast<uint32_t>(UserTextData::kFillColorChanged | UserTextData::kAdaptChanged));
}

TEST_F(TextSourceProviderTest, TextLayersFollowTheirCompositionAndCopyWithTheirOwnSource) {
    RenderTextLayer* layer = mManager->addText(document("AB"));
    EXPECT_EQ(layer->width(false), 160);
    EXPECT_EQ(layer->height(false), 80);
    EXPECT_NE(layer->layerFlags() & RenderLayer::kFlagCollapse, 0);
    AVSource* source = layer->boundSource();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->sourceType(), kAVSourceTypeText);
    EXPECT_EQ(source->getTextProvider(), layer->provider());

    // Counted before the copy is made, so that the difference afterwards is what copying added.
    const size_t sourcesBefore = mManager->allSources().size();
    RenderTextLayer copy(*layer);
    EXPECT_NE(copy.sourceID(), layer->sourceID());
    // The copied provider must point back at the copy; a pointer to the original layer would tie
    // the two together.
    EXPECT_EQ(copy.provider()->layer(), &copy);
    ASSERT_NE(copy.boundSource(), nullptr);
    EXPECT_EQ(copy.boundSource()->getTextProvider(), copy.provider());
    // Only the copy's own text source was added: the base copy's duplicate is gone.
    EXPECT_EQ(mManager->allSources().size(), sourcesBefore + 1);

    // Binding another text source switches the provider.
    copy.setAVSource(source);
    // From here both layers share one provider, the one belonging to the bound source.
    EXPECT_EQ(copy.provider(), layer->provider());
}

// Runs without the fixture, so it needs neither a composition nor the test font.
TEST(TextSourceRender, EmojiTexturesAreKeyedByFaceAndGlyph) {
    // Two faces may give one glyph index to different pictures.
    int faceA = 0;
    // The two integers serve only as distinct addresses for the face part of the key; their equal
    // values play no role.
    int faceB = 0;
    TextSourceRender render(nullptr);
    auto first = std::make_shared<GLTexture>();
    auto second = std::make_shared<GLTexture>();
    render.insertTexture({&faceA, 7}, first);
    render.insertTexture({&faceB, 7}, second);
    EXPECT_EQ(render.emojiTextureCount(), 2u);
    EXPECT_EQ(render.getTexture({&faceA, 7}), first);
    EXPECT_EQ(render.getTexture({&faceB, 7}), second);
    // A known face with an unknown glyph gives null: both parts of the key have to match.
    EXPECT_EQ(render.getTexture({&faceA, 8}), nullptr);
    // LCD pixel modes never come from normal rendering: no texture, no GL call.
    const uint8_t pixel[4] = {0, 0, 0, 0};
    EXPECT_EQ(TextSourceRender::CreateEmojiTexture(1, 1, 5, pixel), nullptr);
    EXPECT_EQ(TextSourceRender::CreateEmojiTexture(1, 1, 6, pixel), nullptr);
    render.clearEmoji();
    EXPECT_EQ(render.emojiTextureCount(), 0u);
}
