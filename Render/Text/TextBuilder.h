// Everything that decides how one block of text looks and where its characters go: content,
// font, size, colours, stroke, spacing, direction, alignment, the paragraph box and the fitting
// switches. `layout` shapes the text and places its characters (one LayoutData3 record per
// visible character); `layoutWithAnim` applies per-character tracking, line spacing and
// alignment. `drawToData` draws the text into an RGBA image on the CPU, one glyph per code
// point, with its own line rules (TextBuilderImage.cpp). Layout and drawing hold
// FontRegistry::Mutex() from shaping to the last glyph.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Math/AffineT.h"
#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Text/AnimationData.h"
#include "Render/Text/Character.h"
#include "Render/Text/TextDocument.h"

namespace Tolvane::Core {

class PLShape;
class TemplatePathResolver;

enum TextType : uint32_t { kTextTypePoint = 0, kTextTypeBox = 1 };
enum TextDirectionType : uint32_t { kTextDirectionHorizontal = 0, kTextDirectionVertical = 1 };
enum TextAlignmentType : uint32_t {
    kTextAlignmentLeft = 0,
    kTextAlignmentRight = 1,
    kTextAlignmentCenter = 2
};
enum TextStrokeStyle : uint32_t { kTextStrokeOverFill = 0, kTextFillOverStroke = 1 };

class TextBuilder {
public:
    // One laid-out character.
    struct LayoutData3 {
        LayoutData3() = default;
        explicit LayoutData3(const Character& c) : character(c), isEmoji(c.isEmoji) {}
        Character character;
        Vec2T<float> position;  // top-left of the glyph box in layout space
        Vec2T<float> size;
        bool isEmoji = false;
        std::shared_ptr<PLShape> fillShape;
        std::shared_ptr<PLShape> strokeShape;
        std::vector<std::tuple<std::shared_ptr<PLShape>, Vec2T<float>, float>> styleShapes;
    };

    // An RGBA image (R, G, B, A bytes; pixels from malloc, released with free by the owner).
    struct ImageDataS {
        bool valid = false;
        int32_t width = 0;
        int32_t height = 0;
        int32_t rowBytes = 0;
        uint8_t* pixels = nullptr;
        int32_t format = 2;
        float fittedFontSize = 0;
    };

    // One rasterised character of the CPU image.
    struct CharacterData {
        float imageWidth = 0;
        float imageHeight = 0;
        double advance = 0;
        double cross = 0;
        double ascender = 0;
        double descent = 0;
        const char* text = nullptr;
        double tracking = 0;
        uint8_t byteLength = 0;
        double metricsWidth = 0;
        double bearingX = 0;
        double bearingY = 0;
        double vertBearingX = 0;
        double vertBearingY = 0;
        RectT<float> imageRect;
        Vec2T<float> imageOffset;
    };

    // One placed character of the CPU image.
    struct LayoutData {
        float x = 0;
        float y = 0;
        float advance = 0;
        float cross = 0;
        int16_t line = 0;
        CharacterData metrics;
        double scale = 1;
    };

    // Largest font size laid out: glyphs beyond it fit no image of the engine.
    static constexpr int kMaxFontSize = 16384;

    TextBuilder() = default;
    explicit TextBuilder(std::string content) : content(std::move(content)) {}
    // Copies every setting; the fit scale and transform start at 1 and identity.
    TextBuilder(const TextBuilder& other);
    TextBuilder& operator=(const TextBuilder& other) = default;

    void setContent(const std::string& value) { content = value; }
    void setTextType(TextType value) { textType = value; }
    void setCanvasSize(uint32_t w, uint32_t h) {
        canvasWidth = w;
        canvasHeight = h;
    }
    void setTextBox(int32_t x, int32_t y, uint32_t w, uint32_t h) {
        boxX = x;
        boxY = y;
        boxWidth = w;
        boxHeight = h;
    }
    void setFontSize(float value) { fontSize = value; }
    void setMaxCount(uint32_t value) { maxCount = value; }
    void setFontColor(uint32_t value) { fontColor = value; }
    void setBackgroundColor(uint32_t value) { backgroundColor = value; }
    void setCharacterSpace(int32_t value) { characterSpace = value; }
    void setStandardLineSpace(bool value) { standardLineSpace = value; }
    void setLineSpace(int32_t value) { lineSpace = value; }
    void setTextDirection(TextDirectionType value) { textDirection = value; }
    void setAlignment(TextAlignmentType value) { alignment = value; }
    void setStrokeWidth(float value) { strokeWidth = value; }
    void setStrokeColor(uint32_t value) { strokeColor = value; }
    void setStrokeStyle(TextStrokeStyle value) { strokeStyle = value; }
    void setStrokeStyleAll(bool value) { strokeStyleAll = value; }
    void setApplyFill(bool value) { applyFill = value; }
    void setAdaptive(bool value) { adaptive = value; }
    void setUpToMaxSize(bool value) { upToMaxSize = value; }
    void setTruncate(bool value) { truncate = value; }
    void setLayoutAsOldVersion(bool value) { layoutAsOldVersion = value; }
    // fontFile = file; family and style only when not empty.
    void setFontFromFile(const std::string& file, const std::string& family,
                         const std::string& style);

    // The face to lay out with: a face of the file when it is a regular file the registry
    // loads, else the face found by name (the default face when nothing matches).
    static FT_Face loadFontFaceFromFile(const std::string& file, const std::string& name,
                                        const std::string& family, const std::string& style);
    // Reads a ZE1 text description. Font file names ("font_file", "full_font_path") come from
    // the template and go through resolver.resolveFont (with the application's font folder); a
    // refused name leaves the font file empty, so that the name lookup applies. Without a
    // resolver such names are refused.
    void loadFromJson(const JsonValue& json, const TemplatePathResolver* resolver,
                      const std::string& fontFolder = std::string());
    TextDocument toDocument() const;

    // Appends one record per visible character; false (with a warning) when there is nothing
    // to lay out. Every layout resets adaptScale and transform first.
    bool layout(std::vector<LayoutData3>& records, float& outFontSize);
    // Tracking, line spacing and alignment from one animation record per layout record.
    bool layoutWithAnim(std::vector<LayoutData3>& records,
                        const std::vector<AnimationData>& animations) const;
    // Characters of a UTF-8 text: bytes that are not continuation bytes.
    static uint32_t CharacterSize(const std::string& text);

    // CPU image (TextBuilderImage.cpp). A new image (caller-owned; free the pixels, delete the
    // record), the blank image when drawing fails, or null. offset receives the offset from the
    // image's top-left corner back to the text origin.
    ImageDataS* drawToData(Vec2T<float>& offset, bool premultiplied);
    // drawToData saved as a PNG file through the installed text image writer; false when no
    // image was drawn or the writer fails.
    bool drawToFile(const std::string& path, Vec2T<float>& offset, bool premultiplied);
    ImageDataS* drawBlank() const;

    // GPU image (TextBuilderDrawImage.cpp): the text drawn exactly as a text layer draws it, by
    // the drawer that the render tree installs (SetGpuImageDrawer). A new image, or null (with a
    // log line) when the layout gives no characters, no drawer is installed or drawing fails.
    // offset, when given, receives the vector from the image's top-left to the layout origin.
    ImageDataS* drawToData3(Vec2T<float>* offset, bool premultiplied);
    using GpuImageDrawer = ImageDataS* (*)(TextBuilder& builder, Vec2T<float>* offset,
                                           bool premultiplied);
    static void SetGpuImageDrawer(GpuImageDrawer drawer);
    // Draws a ZE1 text description: "type" 3 (the default) on the GPU, any other type on the CPU.
    // A non-empty fontFile replaces the description's font file and is used as given. offset,
    // when given, receives the image's place relative to the description's start. Null when the
    // value is not an object, the text does not parse or nothing was drawn; release the image
    // with ReleaseImage.
    static ImageDataS* DrawImage(const JsonValue& json, const std::string& fontFile,
                                 Vec2T<float>* offset, bool premultiplied,
                                 const TemplatePathResolver* resolver = nullptr);
    static ImageDataS* DrawImage(const std::string& json, const std::string& fontFile,
                                 Vec2T<float>* offset, bool premultiplied,
                                 const TemplatePathResolver* resolver = nullptr);
    // Frees the pixels and the record; null is ignored.
    static void ReleaseImage(ImageDataS* image);
    bool getTextFontImage(FT_Face face, FT_Face fallbackFace, float size, int32_t space,
                          std::vector<CharacterData>& characters, std::vector<ImageDataS>& images,
                          float stroke);
    int32_t cache(FT_Face face, FT_Face fallbackFace, ImageDataS& image,
                  std::vector<LayoutData>& layoutData, float size, float lineAdvance, float stroke,
                  Vec2T<float>& offset);

    std::string fontName;
    std::string fontFamily;
    std::string fontStyle;
    std::string fontFile;
    bool adaptive = false;
    bool upToMaxSize = false;
    std::string content;
    TextType textType = kTextTypePoint;
    uint32_t canvasWidth = 0;
    uint32_t canvasHeight = 0;
    int32_t boxX = 0;
    int32_t boxY = 0;
    uint32_t boxWidth = 0;
    uint32_t boxHeight = 0;
    int32_t characterSpace = 0;
    int32_t lineSpace = 0;
    bool standardLineSpace = false;
    float fontSize = 20.0f;
    uint32_t maxCount = 0xFFFFFFFFu;
    uint32_t fontColor = 0xFFFFFFFFu;
    uint32_t backgroundColor = 0x00FFFFFFu;
    bool applyFill = true;
    bool truncate = true;
    TextDirectionType textDirection = kTextDirectionHorizontal;
    TextAlignmentType alignment = kTextAlignmentLeft;
    float strokeWidth = 0.0f;
    uint32_t strokeColor = 0xFF000000u;
    TextStrokeStyle strokeStyle = kTextFillOverStroke;
    bool strokeStyleAll = false;
    bool fauxBold = false;
    bool fauxItalic = false;
    bool layoutAsOldVersion = false;
    bool areaGiven = false;
    float adaptScale = 1.0f;
    AffineT<float> transform;
};

}  // namespace Tolvane::Core
