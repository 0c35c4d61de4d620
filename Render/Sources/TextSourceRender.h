// The render object of a text source: turns the laid-out characters and their animation records
// into shapes (a fill and a stroke shape per outline glyph, a textured quad per colour bitmap
// glyph such as an emoji) and draws them into the text layer's texture.
//
// buildVertexBuffer runs when the provider's change flags ask for it: it creates missing shapes,
// gives each its transform, opacity, colours and stroke width, flattens the glyph paths at their
// on-screen scale and works out each character's rectangle on screen and whether it is visible.
// updateTextureWithCurrentFrameData runs every frame: without change it hands out the texture it
// drew last; otherwise it draws every visible character's shapes one at a time into a scratch
// texture and blends each into the accumulation texture inside that character's rectangle, then
// turns the premultiplied result into straight alpha.
//
// Runs on the thread that owns the render tree's GL context; no locks.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Render/Foundation/Math/AffineT.h"
#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Math/RectT.h"
#include "Render/GPU/GLTexture.h"
#include "Render/Text/AnimationData.h"
#include "Render/Text/TextBuilder.h"

namespace Tolvane::Core {

class DivideAlphaPass;
class LocalBlendPass;
class PLShape;
class RenderManager;
class TextSourceProvider;

class TextSourceRender {
public:
    explicit TextSourceRender(TextSourceProvider* provider);
    TextSourceRender(const TextSourceRender&) = delete;
    TextSourceRender& operator=(const TextSourceRender&) = delete;
    virtual ~TextSourceRender();

    virtual void buildVertexBuffer(const std::vector<AnimationData>& animations);
    // True when it handed out the existing texture (or none), false after a redraw.
    virtual bool updateTextureWithCurrentFrameData(RenderManager* manager,
                                                   std::shared_ptr<GLTexture>& out);
    // Deletes the emoji textures; called before every re-layout.
    virtual void clearEmoji();

    // The styled renderer for the style file at path, made by the factory the styled renderer
    // installs; the plain renderer when none is installed.
    static std::unique_ptr<TextSourceRender> CreateStyled(TextSourceProvider* provider,
                                                          const std::string& stylePath);
    using StyledFactory = std::unique_ptr<TextSourceRender> (*)(TextSourceProvider* provider,
                                                                const std::string& stylePath);
    static void SetStyledFactory(StyledFactory factory);

    // A texture of a glyph bitmap: four bytes per pixel, blue, green, red, alpha. Uploaded
    // through the engine's BGRA path; LCD modes (5, 6) are never produced and give no texture.
    static std::shared_ptr<GLTexture> CreateEmojiTexture(int32_t width, int32_t height,
                                                         int32_t pixelMode, const uint8_t* pixels);
    // Where a laid-out character's glyph frame lands in layout space without animation.
    static AffineT<float> PlacementTransform(const TextBuilder& builder,
                                             const TextBuilder::LayoutData3& record);
    // The character's transform F for its animation record.
    static AffineT<float> CharacterTransform(const TextBuilder& builder,
                                             const TextBuilder::LayoutData3& record,
                                             const AnimationData& animation);

    // Emoji textures are keyed by face and glyph index: two faces may use one index.
    using EmojiKey = std::pair<const void*, uint32_t>;
    std::shared_ptr<GLTexture> getTexture(const EmojiKey& key) const;
    void insertTexture(const EmojiKey& key, std::shared_ptr<GLTexture> texture);
    size_t emojiTextureCount() const { return mEmojiTextures.size(); }

    const std::shared_ptr<GLTexture>& texture() const { return mTexture; }
    const std::vector<std::pair<RectT<float>, bool>>& screenRects() const { return mScreenRects; }

protected:
    struct BuildFrame {
        int32_t width = 0;  // layer's nominal size
        int32_t height = 0;
        float ratio = 1.0f;  // resolution ratio
        int32_t pad0 = 1;
        float minX, minY, maxX, maxY;
    };
    // Steps shared by both renderers: counts, rectangles reset, the frame values.
    BuildFrame beginBuild(size_t count);
    // The shape of a colour bitmap glyph; null when the glyph has no bitmap.
    std::shared_ptr<PLShape> createImageShape(TextBuilder::LayoutData3& record);
    // Extends the running bounds by the glyph box corners under F, appends the character rect.
    void addCharacterRect(BuildFrame& frame, const TextBuilder::LayoutData3& record,
                          const AffineT<float>& f, const Vec2T<float>& origin,
                          const Vec2T<float>& size);
    // Flattening scale of the character's paths under the layer projection.
    double flatteningScale(const BuildFrame& frame, const TextBuilder::LayoutData3& record,
                           const PLShape& shape) const;
    // The screen rectangle of a box of the character's frame under the character's matrix.
    std::pair<RectT<float>, bool> screenRect(const BuildFrame& frame, const RectT<double>& box,
                                             double pad, const Mat4T<float>& matrix) const;
    void finishBuild(const BuildFrame& frame);

    // Binds the accumulation texture (sized to the layer), clears it to transparent black and
    // prepares the scratch texture.
    bool beginDraw(std::shared_ptr<GLTexture>& scratch);
    // Draws the shape into the scratch texture and blends it into the accumulation texture
    // inside the rectangle.
    void drawShape(PLShape& shape, const std::shared_ptr<GLTexture>& scratch,
                   const RectT<float>& rect);
    // Draws the shape alone into the scratch texture (cleared first).
    void renderShape(PLShape& shape, const std::shared_ptr<GLTexture>& scratch);
    // Blends the picture (straight colour) into the accumulation texture inside the rectangle:
    // colour by source alpha, alpha by one, so the accumulation holds premultiplied colour.
    void blendInto(const std::shared_ptr<GLTexture>& picture, const RectT<float>& rect);
    // Divides alpha into the scratch texture, which becomes the handed-out texture.
    void endDraw(std::shared_ptr<GLTexture>& scratch, std::shared_ptr<GLTexture>& out);

    TextSourceProvider* mProvider;
    std::shared_ptr<GLTexture> mTexture;
    std::unique_ptr<LocalBlendPass> mBlendPass;
    std::unique_ptr<DivideAlphaPass> mDivideAlphaPass;
    std::vector<std::pair<RectT<float>, bool>> mScreenRects;
    std::map<EmojiKey, std::shared_ptr<GLTexture>> mEmojiTextures;
};

}  // namespace Tolvane::Core
