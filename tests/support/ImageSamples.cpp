/*
 * Turns small pictures, given row by row from the top, into the bytes of complete image files for
 * tests. Most formats go through their own library, while BMP, the animated WebP container and the
 * bare PNG header are assembled by hand from the byte-order helpers. Libraries that can write to
 * memory or through a callback fill a string directly; TIFF and JPEG 2000 are written to a scratch
 * file and read back. Where an encoder checks for failure, it answers with an empty string.
 */
#include "support/ImageSamples.h"

#include <gif_lib.h>
#include <libheif/heif.h>
#include <openjpeg.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>
#include <webp/encode.h>

#include <jpeglib.h>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace ImageSamples {

namespace {

// Low byte first, so 0x0112 becomes 12 01; bits above the sixteenth are dropped.
void put16le(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8 & 0xFF);
}
void put32le(std::string& s, uint32_t v) {
    put16le(s, v & 0xFFFF);
    put16le(s, v >> 16);
}
void put24le(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8 & 0xFF);
    s += static_cast<char>(v >> 16 & 0xFF);
}
void put16be(std::string& s, uint32_t v) {
    s += static_cast<char>(v >> 8 & 0xFF);
    s += static_cast<char>(v & 0xFF);
}
void put32be(std::string& s, uint32_t v) {
    put16be(s, v >> 16);
    put16be(s, v & 0xFFFF);
}

// A RIFF chunk: the size field holds the payload's length without the pad byte that keeps chunks
// at even offsets. A payload of 5 bytes gives 4 + 4 + 5 + 1 = 14 bytes with a size of 5.
std::string chunk(const char* fourcc, const std::string& payload) {
    std::string out(fourcc, 4);
    put32le(out, static_cast<uint32_t>(payload.size()));
    out += payload;
    if (payload.size() % 2) out += '\0';
    return out;
}

uint32_t crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        // 0u - (crc & 1) is all ones when the lowest bit is set and zero otherwise, so the
        // polynomial is mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

}  // namespace

std::string exifPayload(int orientation, bool bigEndian) {
    auto u16 = bigEndian ? put16be : put16le;
    auto u32 = bigEndian ? put32be : put32le;
    // The length is passed because the text contains zero bytes, at which a plain C string would
    // end.
    std::string s("Exif\0\0", 6);
    s += bigEndian ? "MM" : "II";
    u16(s, 42);
    // Offsets count from the byte order mark, not from "Exif": two bytes of mark, two of the
    // number 42 and four of this field make 8.
    u32(s, 8);  // IFD0 right after the header
    u16(s, 1);  // one entry
    u16(s, 0x0112);
    u16(s, 3);  // SHORT
    u32(s, 1);
    // A SHORT sits at the start of its four-byte value field in either byte order, with the filler
    // after it. Orientation 6 is 06 00 00 00 little-endian and 00 06 00 00 big-endian.
    u16(s, static_cast<uint32_t>(orientation));
    u16(s, 0);
    u32(s, 0);  // no next IFD
    return s;
}

std::string jpeg(const Picture& picture, int width, int height, int exifOrientation,
                 bool bigEndianExif) {
    jpeg_compress_struct c;
    jpeg_error_mgr error;
    // The error manager has to be in place before the compressor is created, as creation can
    // already report errors. The standard one ends the program on a fatal error, hence no failure
    // path below.
    c.err = jpeg_std_error(&error);
    jpeg_create_compress(&c);
    // A null buffer of size 0 makes libjpeg allocate the output itself and enlarge it as needed.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    // The defaults store colour at half resolution. Factors of 1 keep a colour sample for each
    // pixel, so neighbouring pixels do not bleed into each other. This must follow
    // jpeg_set_defaults, which would overwrite it.
    for (int i = 0; i < c.num_components; ++i) {
        c.comp_info[i].h_samp_factor = 1;
        c.comp_info[i].v_samp_factor = 1;
    }
    jpeg_start_compress(&c, TRUE);
    // Orientation 0 means no Exif at all. Markers are accepted only between the start of
    // compression and the first row.
    if (exifOrientation) {
        const std::string app1 = exifPayload(exifOrientation, bigEndianExif);
        jpeg_write_marker(&c, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(app1.data()),
                          static_cast<unsigned>(app1.size()));
    }
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgba& p = picture[static_cast<size_t>(y * width + x)];
            row[static_cast<size_t>(x) * 3] = p.r;
            row[static_cast<size_t>(x) * 3 + 1] = p.g;
            row[static_cast<size_t>(x) * 3 + 2] = p.b;
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string out(reinterpret_cast<char*>(buffer), size);
    // jpeg_destroy_compress does not release the output buffer; it belongs to the caller and is
    // freed once copied.
    std::free(buffer);
    return out;
}

namespace {

// Takes the same route as jpeg(), but from interleaved bytes already in the file's components, so
// that grey and CMYK values reach the encoder as given.
std::string jpegOfComponents(const std::vector<uint8_t>& bytes, int width, int height,
                             int components, J_COLOR_SPACE space) {
    jpeg_compress_struct c;
    jpeg_error_mgr error;
    c.err = jpeg_std_error(&error);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = components;
    c.in_color_space = space;
    // Reads in_color_space, which must therefore be set first: grey input is stored as one
    // component and CMYK as four, without conversion.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    for (int i = 0; i < c.num_components; ++i) {
        c.comp_info[i].h_samp_factor = 1;
        c.comp_info[i].v_samp_factor = 1;
    }
    jpeg_start_compress(&c, TRUE);
    for (int y = 0; y < height; ++y) {
        // libjpeg's row type is not const, although the encoder only reads. With width 10 and 4
        // components, row 2 starts at byte 80.
        JSAMPROW row = const_cast<JSAMPROW>(&bytes[static_cast<size_t>(y * width * components)]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string out(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return out;
}

}  // namespace

std::string jpegGrey(const std::vector<uint8_t>& grey, int width, int height) {
    return jpegOfComponents(grey, width, height, 1, JCS_GRAYSCALE);
}

std::string jpegCmyk(const std::vector<uint8_t>& components, int width, int height) {
    return jpegOfComponents(components, width, height, 4, JCS_CMYK);
}

std::string palettePng(const Picture& picture, int width, int height) {
    std::vector<Rgba> palette;
    std::vector<uint8_t> indices;
    for (const Rgba& p : picture) {
        // Colours are numbered in the order they first appear, alpha included: red, blue, red
        // gives the palette red, blue and the indices 0, 1, 0. Indices are single bytes, so a
        // picture may have at most 256 different colours.
        size_t i = 0;
        while (i < palette.size() && std::memcmp(&palette[i], &p, sizeof p) != 0) ++i;
        if (i == palette.size()) palette.push_back(p);
        indices.push_back(static_cast<uint8_t>(i));
    }
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, where the writer is released and an
    // empty string returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    // The lambda captures nothing, as libpng wants a plain function pointer; the output string
    // reaches it as the I/O pointer. The last argument is the flush function, which a string does
    // not need.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t length) {
            static_cast<std::string*>(png_get_io_ptr(p))
                ->append(reinterpret_cast<char*>(data), length);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    std::vector<png_byte> alphas;
    for (const Rgba& p : palette) {
        colours.push_back({p.r, p.g, p.b});
        alphas.push_back(p.a);
    }
    png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    // Entry i is the alpha of palette colour i, so both tables must keep the same order and must
    // be set before png_write_info writes them out.
    png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, &indices[static_cast<size_t>(y * width)]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string webpLossless(const Picture& picture, int width, int height) {
    uint8_t* output = nullptr;
    // The stride of width * 4 relies on Rgba being four packed bytes in the order red, green,
    // blue, alpha. The library allocates the output, so WebPFree has to release it.
    const size_t size = WebPEncodeLosslessRGBA(reinterpret_cast<const uint8_t*>(picture.data()),
                                               width, height, width * 4, &output);
    std::string out(reinterpret_cast<char*>(output), size);
    WebPFree(output);
    return out;
}

std::string animatedWebP(int canvasWidth, int canvasHeight, const std::vector<WebPFrame>& frames) {
    std::string vp8x;
    vp8x += static_cast<char>(0x02 | 0x10);  // animation, alpha
    vp8x += std::string(3, '\0');
    // Sizes are stored less one in 24 bits: a canvas 10 wide is written as 9.
    put24le(vp8x, static_cast<uint32_t>(canvasWidth - 1));
    put24le(vp8x, static_cast<uint32_t>(canvasHeight - 1));
    std::string anim;
    put32le(anim, 0);  // background colour
    put16le(anim, 0);  // loop forever
    std::string body = "WEBP" + chunk("VP8X", vp8x) + chunk("ANIM", anim);
    for (const WebPFrame& frame : frames) {
        std::string anmf;
        // Frame offsets are stored in units of two pixels, so they should be even: an x of 5 is
        // stored as 2 and read back as 4.
        put24le(anmf, static_cast<uint32_t>(frame.x / 2));
        put24le(anmf, static_cast<uint32_t>(frame.y / 2));
        put24le(anmf, static_cast<uint32_t>(frame.width - 1));
        put24le(anmf, static_cast<uint32_t>(frame.height - 1));
        put24le(anmf, 100);  // duration in ms
        anmf += '\0';        // blend, keep
        // A simple lossless file is "RIFF" size "WEBP" + one VP8L chunk: keep the chunk.
        anmf += webpLossless(frame.picture, frame.width, frame.height).substr(12);
        body += chunk("ANMF", anmf);
    }
    // body begins with "WEBP", so the size chunk() writes covers the form type and all chunks
    // after it, as RIFF asks.
    return chunk("RIFF", body);
}

std::string gif(int screenWidth, int screenHeight, const std::vector<Rgba>& colours,
                const GifFrame& frame, int transparentIndex) {
    std::string out;
    int error = 0;
    GifFileType* file = EGifOpen(
        &out,
        [](GifFileType* g, const GifByteType* data, int length) {
            static_cast<std::string*>(g->UserData)
                ->append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
            // giflib takes any count other than the requested length as a failed write.
            return length;
        },
        &error);
    // A GIF colour table has a power of two entries: 5 colours get a table of 8, the last three
    // filled with black. A single colour still gets 2.
    int tableSize = 2;
    while (tableSize < static_cast<int>(colours.size())) tableSize *= 2;
    std::vector<GifColorType> table(static_cast<size_t>(tableSize), GifColorType{0, 0, 0});
    for (size_t i = 0; i < colours.size(); ++i)
        table[i] = {colours[i].r, colours[i].g, colours[i].b};
    ColorMapObject* map = GifMakeMapObject(tableSize, table.data());
    // Chosen before the screen descriptor, because that call writes the file's signature; the
    // extension used for transparency belongs to GIF89a.
    EGifSetGifVersion(file, true);
    EGifPutScreenDesc(file, screenWidth, screenHeight, 8, 0, map);
    // A negative index means no transparency. The control block applies to the image that follows
    // it, so it is written before the image descriptor.
    if (transparentIndex >= 0) {
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
        gcb.TransparentColor = transparentIndex;
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&gcb, extension);
        EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
    }
    EGifPutImageDesc(file, frame.left, frame.top, frame.width, frame.height, frame.interlaced,
                     nullptr);
    // Interlaced frames are written in their pass order.
    std::vector<int> order;
    if (frame.interlaced) {
        // giflib writes lines in the order it gets them and leaves the interlacing to the caller.
        // A height of 10 gives 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
        const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass) {
            for (int y = start[pass]; y < frame.height; y += step[pass]) order.push_back(y);
        }
    } else {
        for (int y = 0; y < frame.height; ++y) order.push_back(y);
    }
    for (int y : order) {
        // Copied because EGifPutLine wants a writable line.
        std::vector<GifPixelType> line(frame.indices.begin() + y * frame.width,
                                       frame.indices.begin() + (y + 1) * frame.width);
        EGifPutLine(file, line.data(), frame.width);
    }
    // Closing writes the trailer, so out is complete only after this. The screen descriptor took
    // its own copy of the colour map, which leaves map to be freed here.
    EGifCloseFile(file, &error);
    GifFreeMapObject(map);
    return out;
}

std::string heic(const Picture& picture, int width, int height) {
    heif_init(nullptr);
    std::string out;
    // Without an HEVC encoder in the installed libheif the result is empty, which lets a caller
    // tell this from a made file.
    if (!heif_have_encoder_for_format(heif_compression_HEVC)) return out;
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
    // The encoding is lossy, so decoded pixels come close to the picture but need not equal it.
    heif_encoder_set_lossy_quality(encoder, 95);
    heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, &image);
    heif_image_add_plane(image, heif_channel_interleaved, width, height, 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // Copied row by row because the library may pad its rows: stride can be larger than width * 4,
    // whereas the picture has no gaps.
    for (int y = 0; y < height; ++y) {
        std::memcpy(plane + y * stride, &picture[static_cast<size_t>(y * width)],
                    static_cast<size_t>(width) * 4);
    }
    heif_error encoded = heif_context_encode_image(context, image, encoder, nullptr, nullptr);
    heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* user) {
                           static_cast<std::string*>(user)->append(static_cast<const char*>(data),
                                                                   size);
                           return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
                       }};
    // Written only after a successful encode; otherwise out stays empty and the releases below
    // still run.
    if (encoded.code == heif_error_Ok) heif_context_write(context, &writer, &out);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return out;
}

std::string bmp24(const Picture& picture, int width, int height) {
    // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes, and (15 + 3) / 4 *
    // 4 gives 16.
    const int stride = (width * 3 + 3) / 4 * 4;
    std::string pixels;
    // The positive height in the header means that the bottom row comes first.
    for (int y = height - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            const Rgba& p = picture[static_cast<size_t>(y * width + x)];
            row += static_cast<char>(p.b);
            row += static_cast<char>(p.g);
            row += static_cast<char>(p.r);
        }
        row.resize(static_cast<size_t>(stride), '\0');
        pixels += row;
    }
    std::string s = "BM";
    // The pixels start at 54, after the 14 bytes of file header and the 40 of the information
    // header.
    put32le(s, static_cast<uint32_t>(54 + pixels.size()));
    put32le(s, 0);
    put32le(s, 54);
    put32le(s, 40);
    put32le(s, static_cast<uint32_t>(width));
    put32le(s, static_cast<uint32_t>(height));
    put16le(s, 1);
    put16le(s, 24);
    put32le(s, 0);  // BI_RGB
    put32le(s, static_cast<uint32_t>(pixels.size()));
    put32le(s, 2835);
    put32le(s, 2835);
    put32le(s, 0);
    put32le(s, 0);
    return s + pixels;
}

std::string bmp32WithAlpha(const Picture& picture, int width, int height) {
    const uint32_t headerSize = 56;  // V3: masks for red, green, blue and alpha
    std::string s = "BM";
    const uint32_t offset = 14 + headerSize;
    put32le(s, offset + static_cast<uint32_t>(picture.size() * 4));
    put32le(s, 0);
    put32le(s, offset);
    put32le(s, headerSize);
    put32le(s, static_cast<uint32_t>(width));
    // The negative height, stored as two's complement, tells readers that the first row is the top
    // one, so the picture can be written in its own order.
    put32le(s, static_cast<uint32_t>(-height));  // rows top first
    put16le(s, 1);
    put16le(s, 32);
    put32le(s, 3);  // BI_BITFIELDS
    put32le(s, static_cast<uint32_t>(picture.size() * 4));
    put32le(s, 2835);
    put32le(s, 2835);
    put32le(s, 0);
    put32le(s, 0);
    // The masks apply to each pixel read as a little-endian 32-bit number, so the lowest byte,
    // alpha, comes first in the file. The loop below must write alpha, red, green, blue to match;
    // a reader that assumes the usual blue, green, red, alpha gets wrong colours.
    put32le(s, 0x0000FF00);  // red
    put32le(s, 0x00FF0000);  // green
    put32le(s, 0xFF000000);  // blue
    put32le(s, 0x000000FF);  // alpha
    for (const Rgba& p : picture) {
        s += static_cast<char>(p.a);
        s += static_cast<char>(p.r);
        s += static_cast<char>(p.g);
        s += static_cast<char>(p.b);
    }
    return s;
}

// Claims any size without carrying pixels: the file is always 8 + 25 + 12 + 12 = 57 bytes, however
// large the width and height.
std::string pngHeaderOnly(uint32_t width, uint32_t height) {
    std::string ihdr = "IHDR";
    put32be(ihdr, width);
    put32be(ihdr, height);
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace
    std::string s("\x89PNG\r\n\x1a\n", 8);
    // A PNG length counts only the chunk's data, 4 + 4 + 5 = 13 here, while the checksum covers
    // the type name as well.
    put32be(s, 13);
    s += ihdr;
    put32be(s, crc32(ihdr));
    for (const char* empty : {"IDAT", "IEND"}) {  // libpng reads up to the first IDAT
        put32be(s, 0);
        s += empty;
        put32be(s, crc32(empty));
    }
    return s;
}

namespace {

// A scratch file for the encoders that write only to files; removed with the object.
class ScratchFile {
public:
    ScratchFile() {
        // mkstemp replaces the X's in place, so the name must be a writable array. The file is
        // created at once, which reserves the name, and the encoders reopen it by path.
        char name[] = "/tmp/tolvane-sample-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        mPath = name;
    }
    ~ScratchFile() { unlink(mPath.c_str()); }
    const std::string& path() const { return mPath; }
    // Gives the whole file as bytes; the encoder must have closed it first, or buffered output
    // could be absent.
    std::string read() const {
        std::ifstream in(mPath, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

private:
    std::string mPath;
};

}  // namespace

std::string tiff(const Picture& picture, int width, int height, bool alpha, int orientation) {
    ScratchFile file;
    TIFF* out = TIFFOpen(file.path().c_str(), "w");
    if (!out) return {};
    const uint16_t samples = alpha ? 4 : 3;
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    // The whole picture forms a single strip.
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(height));
    // 1 is the default and is left out. The tag changes only how readers turn the picture; the
    // rows are stored as given.
    if (orientation != 1)
        TIFFSetField(out, TIFFTAG_ORIENTATION, static_cast<uint16_t>(orientation));
    if (alpha) {
        // Declares the fourth sample as alpha not multiplied into the colours, which matches the
        // picture's plain values.
        const uint16_t kinds[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(out, TIFFTAG_EXTRASAMPLES, 1, kinds);
    }
    std::vector<uint8_t> row(static_cast<size_t>(width) * samples);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgba& p = picture[static_cast<size_t>(y) * width + x];
            const uint8_t values[] = {p.r, p.g, p.b, p.a};
            // Copies the first 3 or 4 of the values, so alpha is dropped when the file has no
            // channel for it.
            std::memcpy(&row[static_cast<size_t>(x) * samples], values, samples);
        }
        TIFFWriteScanline(out, row.data(), static_cast<uint32_t>(y), 0);
    }
    // Closing writes the directory and what is still buffered, so it must come before the read.
    TIFFClose(out);
    return file.read();
}

std::string jpeg2000(const Picture& picture, int width, int height, bool alpha, bool codestream) {
    const int count = alpha ? 4 : 3;
    opj_image_cmptparm_t parts[4];
    std::memset(parts, 0, sizeof parts);
    // All four descriptions are filled in, but opj_image_create looks only at the first count of
    // them.
    for (opj_image_cmptparm_t& part : parts) {
        part.dx = part.dy = 1;
        part.w = static_cast<OPJ_UINT32>(width);
        part.h = static_cast<OPJ_UINT32>(height);
        part.prec = 8;
        part.sgnd = 0;
    }
    opj_image_t* image = opj_image_create(static_cast<OPJ_UINT32>(count), parts, OPJ_CLRSPC_SRGB);
    if (!image) return {};
    // opj_image_create leaves the image's extent unset, and the encoder takes the size from it.
    image->x1 = static_cast<OPJ_UINT32>(width);
    image->y1 = static_cast<OPJ_UINT32>(height);
    if (alpha) image->comps[3].alpha = 1;
    for (size_t i = 0; i < picture.size(); ++i) {
        const Rgba& p = picture[i];
        const uint8_t values[] = {p.r, p.g, p.b, p.a};
        // OpenJPEG keeps each component in a plane of its own, so pixel i is spread over data[i]
        // of 3 or 4 planes.
        for (int c = 0; c < count; ++c) image->comps[c].data[i] = values[c];
    }
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.tcp_rates[0] = 0;  // lossless
    parameters.cp_disto_alloc = 1;
    parameters.numresolution = 1;  // the samples are a few pixels wide
    parameters.tcp_mct = 0;
    ScratchFile file;
    // The choice is between the bare codestream and the same data wrapped in the JP2 file format.
    opj_codec_t* codec = opj_create_compress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    opj_stream_t* stream = opj_stream_create_default_file_stream(file.path().c_str(), OPJ_FALSE);
    // The chain stops at the first step that fails, and each step needs the one before it.
    const bool written = codec && stream && opj_setup_encoder(codec, &parameters, image) &&
                         opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
                         opj_end_compress(codec, stream);
    // Destroying the stream closes the file and so completes it, which is why the read comes last.
    if (stream) opj_stream_destroy(stream);
    if (codec) opj_destroy_codec(codec);
    opj_image_destroy(image);
    return written ? file.read() : std::string();
}

}  // namespace ImageSamples
