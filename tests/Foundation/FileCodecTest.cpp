/*
 * Checks that the scrambled (version 1) and AES (version 2) pack formats survive a trip through
 * disk, and that bad input is refused. Most tests write a source file into a scratch folder, pack
 * it, let the version be detected from the header and decode with the matching codec. Others build
 * packs by hand, byte by byte, to reach lengths and padding that the writers would not produce. A
 * decode must come before an unpack, since unpacking writes the bytes the codec holds.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Packs/AESECB.h"
#include "Render/Foundation/Packs/Decoder.h"
#include "Render/Foundation/Packs/Encoder.h"
#include "Render/Foundation/Packs/FileAES.h"
#include "Render/Foundation/Packs/FileCodec.h"
#include "Render/Foundation/Packs/PackFormat.h"
#include "support/CodecScratch.h"

namespace {

using namespace Tolvane::Core;
using TolvaneTest::CodecScratch;

const std::string kJson = R"({"version": "1.0", "layers": [{"name": "title", "ip": 0}]})";

// Deterministic bytes covering every value, zeros included.
std::string sampleBytes(size_t length, uint32_t seed) {
    // The generator relies on unsigned wraparound modulo 2^32. The top byte is taken because the
    // low bits of such a sequence repeat after very short periods.
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) {
        seed = seed * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(seed >> 24);
    }
    return bytes;
}

// The empty entry checks that a pack without content still decodes as a success. 4099 is three
// bytes past 4096, so processing in power-of-two blocks ends on a short tail.
std::vector<std::string> sampleContents() {
    return {"", "x", kJson, sampleBytes(1000, 7), sampleBytes(4099, 11)};
}

// The length is passed explicitly because packed bytes contain zeros, at which a C-string
// constructor would stop.
std::string toBytes(const unsigned char* data, size_t length) {
    return std::string(reinterpret_cast<const char*>(data), length);
}

// Holds copies of the outcome, since the codec that produced it is destroyed when the helper
// returns.
struct LoadResult {
    FileCodecVersion detected;
    bool ok;
    std::string data;
    uint64_t size;
};

// What every reader of a template file does.
LoadResult loadThroughCodec(const std::string& path) {
    // Detection has to come first, because its result selects the format the codec is constructed
    // for.
    LoadResult result{FileCodec::getFileCodecVersion(path), false, "", 0};
    FileCodec codec(result.detected);
    result.ok = codec.decodePack(path);
    result.data = codec.data();
    result.size = codec.size();
    EXPECT_EQ(codec.size(), codec.data().size());
    // Reads one position past the data on purpose: text() must be terminated there, even for empty
    // content, so that a parser can treat it as a C string.
    EXPECT_EQ(codec.text()[codec.size()], '\0');
    return result;
}

// One raw AES-128 block: the first block of a padded encryption.
std::string encryptBlock(const std::string& block, const PackFormat::Key& key) {
    size_t size = 0;
    // A full 16-byte input gains a whole block of padding, giving 32 bytes of output. Keeping only
    // the first 16 drops that padding, so the caller's own last byte becomes the padding byte a
    // reader sees. The buffer belongs to the caller and is released with std::free.
    unsigned char* out = AES_ECB_PKCS5Padding_Encrypt(
        reinterpret_cast<const unsigned char*>(block.data()), block.size(), key.data(), &size);
    std::string first = toBytes(out, 16);
    std::free(out);
    return first;
}

TEST(FileCodec, ScrambledPackRoundTripsForEveryDirectionAndPeriod) {
    CodecScratch scratch;
    // Periods 1..8 are what writers choose; 0 and -3 (0xFD) take only position 0 as a multiple.
    const std::vector<uint8_t> periods = {1, 2, 3, 4, 5, 6, 7, 8, 0, 0xFD};
    const std::vector<std::string> contents = sampleContents();
    for (uint8_t direction : {0, 1}) {
        for (uint8_t period : periods) {
            for (size_t c = 0; c < contents.size(); ++c) {
                SCOPED_TRACE(testing::Message() << "direction " << int(direction) << " period "
                                                << int(period) << " content " << c);
                scratch.write("config.json", contents[c]);
                // The modulo keeps the seed within 1..127 while varying it between cases: period 3
                // with content 2 gives 1 + (39 + 62) % 127 = 102.
                const PackFormat::ScrambleSettings settings{
                    period, direction, static_cast<uint8_t>(1 + (period * 13 + c * 31) % 127)};
                Encoder encoder;
                ASSERT_TRUE(encoder.createPack(scratch.folder(), "config.json",
                                               scratch.path("pack"), settings));
                const std::string pack = scratch.read("pack");
                // Scrambling changes bytes in place and adds no padding, so the body is exactly as
                // long as the source.
                ASSERT_EQ(pack.size(), PackFormat::kBodyStart + contents[c].size());
                EXPECT_EQ(uint8_t(pack[PackFormat::kPeriodAt]), period);
                EXPECT_EQ(uint8_t(pack[PackFormat::kDirectionAt]), direction);

                const LoadResult loaded = loadThroughCodec(scratch.path("pack"));
                EXPECT_EQ(loaded.detected, FileCodecVersion::Scrambled);
                EXPECT_TRUE(loaded.ok);
                EXPECT_EQ(loaded.size, contents[c].size());
                EXPECT_EQ(loaded.data, contents[c]);
            }
        }
    }
}

TEST(FileCodec, AESPackRoundTripsForBothSignsAndKeyOffsets) {
    CodecScratch scratch;
    const std::vector<std::string> contents = sampleContents();
    // Key seeds of 1s put an entry count of at least 1 at offset 8, where version-1 packs keep it.
    for (uint8_t seedByte : {0x00, 0x01, 0xA7}) {
        for (uint8_t sign : {0, 1}) {
            // Takes both ends and the middle of the range 1..255 that a nonzero offset byte can
            // hold.
            for (uint8_t keyOffset : {1, 128, 255}) {
                for (size_t c = 0; c < contents.size(); ++c) {
                    SCOPED_TRACE(testing::Message()
                                 << "seed " << int(seedByte) << " sign " << int(sign) << " offset "
                                 << int(keyOffset) << " content " << c);
                    PackFormat::KeySettings settings;
                    settings.sign = sign;
                    settings.keySeed.fill(seedByte);
                    settings.keyOffset = keyOffset;
                    scratch.write("ze.json", contents[c]);
                    FileAES writer;
                    ASSERT_TRUE(writer.createPack(scratch.folder(), "ze.json", scratch.path("pack"),
                                                  settings));
                    // Padding adds 1 to 16 bytes, never none: empty content becomes 16 bytes, and
                    // 1000 becomes 1016 / 16 * 16 = 1008.
                    const size_t padded = (contents[c].size() + 16) / 16 * 16;
                    ASSERT_EQ(scratch.read("pack").size(), PackFormat::kAESHeaderSize + padded);

                    const LoadResult loaded = loadThroughCodec(scratch.path("pack"));
                    EXPECT_EQ(loaded.detected, FileCodecVersion::AES);
                    EXPECT_TRUE(loaded.ok);
                    EXPECT_EQ(loaded.size, contents[c].size());
                    EXPECT_EQ(loaded.data, contents[c]);

                    // Reading with FileAES directly must agree with the result obtained through
                    // FileCodec's choice of format.
                    FileAES reader;
                    EXPECT_TRUE(reader.decodePack(scratch.path("pack")));
                    EXPECT_EQ(reader.data(), contents[c]);
                }
            }
        }
    }
}

// The writers' own random choices stay within the ranges readers expect.
TEST(FileCodec, RandomlyDrawnPacksRoundTrip) {
    CodecScratch scratch;
    const std::string source = sampleBytes(333, 5);
    scratch.write("data.json", source);
    // The settings are drawn anew for each pack, so a single pass could miss a value outside its
    // range. Repeating makes that less likely.
    for (int round = 0; round < 40; ++round) {
        for (FileCodecVersion version : {FileCodecVersion::Scrambled, FileCodecVersion::AES}) {
            SCOPED_TRACE(testing::Message() << "round " << round << " version " << int(version));
            ASSERT_TRUE(
                FileCodec(version).createPack(scratch.folder(), "data.json", scratch.path("pack")));
            const std::string pack = scratch.read("pack");
            if (version == FileCodecVersion::Scrambled) {
                // The cast to uint8_t comes first because char may be signed and would turn bytes
                // from 0x80 up negative. The cast to int makes a failure print a number rather
                // than a character.
                EXPECT_GE(int(uint8_t(pack[PackFormat::kPeriodAt])), 1);
                EXPECT_LE(int(uint8_t(pack[PackFormat::kPeriodAt])), 8);
                EXPECT_LE(int(uint8_t(pack[PackFormat::kDirectionAt])), 1);
                EXPECT_GE(int(uint8_t(pack[PackFormat::kShiftSeedAt])), 1);
                EXPECT_LE(int(uint8_t(pack[PackFormat::kShiftSeedAt])), 127);
            } else {
                EXPECT_LE(int(uint8_t(pack[PackFormat::kSignAt])), 1);
                EXPECT_GE(int(uint8_t(pack[PackFormat::kKeyOffsetAt])), 1);
            }
            const LoadResult loaded = loadThroughCodec(scratch.path("pack"));
            EXPECT_EQ(loaded.detected, version);
            EXPECT_TRUE(loaded.ok);
            EXPECT_EQ(loaded.data, source);
        }
    }
    // Plain is a way to read files, not a pack format, so creation fails and must leave no output
    // file behind.
    EXPECT_FALSE(FileCodec(FileCodecVersion::Plain)
                     .createPack(scratch.folder(), "data.json", scratch.path("plain")));
    EXPECT_FALSE(scratch.exists("plain"));
}

// With direction flag 1 the multiples of the period move one way and every other position the
// other; the record and the body use opposite senses. Zero bytes show the shift itself.
TEST(FileCodec, ScrambleMovesMultiplesOfThePeriodOppositeToOthers) {
    CodecScratch scratch;
    // The length is given separately from the bytes: twelve zeros show four full cycles of period
    // 3.
    scratch.write("z", std::string(12, '\0'));
    auto bodyAndRecord = [&](uint8_t period, uint8_t direction) {
        Encoder encoder;
        // This has to be EXPECT_TRUE: the ASSERT macros leave with a bare return, which does not
        // compile in a lambda that returns a pair.
        EXPECT_TRUE(encoder.createPack(scratch.folder(), "z", scratch.path("pack"),
                                       {period, direction, 9}));
        const std::string pack = scratch.read("pack");
        return std::make_pair(pack.substr(PackFormat::kBodyStart),
                              pack.substr(PackFormat::kHeaderSize, PackFormat::kEntrySize));
    };

    const auto [body, record] = bodyAndRecord(3, 1);
    const uint8_t up = uint8_t(body[0]), down = uint8_t(body[1]);
    EXPECT_NE(up, 0);
    // The operands are promoted to int and add up to 256, so the cast back to uint8_t is what
    // makes opposite shifts cancel to 0.
    EXPECT_EQ(uint8_t(up + down), 0);  // +s and -s
    for (size_t i = 0; i < body.size(); ++i) {
        // With period 3, positions 0, 3, 6 and 9 equal the first byte, and the remaining eight
        // equal the second.
        EXPECT_EQ(uint8_t(body[i]), i % 3 == 0 ? up : down) << "body " << i;
    }
    // Record positions 1.. hold zeros of the name field: multiples -s, others +s.
    for (size_t i = 1; i < PackFormat::kNameFieldSize; ++i) {
        EXPECT_EQ(uint8_t(record[i]), i % 3 == 0 ? down : up) << "record " << i;
    }

    // Period 0 or negative: only position 0 is a multiple.
    for (uint8_t period : {0, 0xFD}) {
        const std::string flat = bodyAndRecord(period, 1).first;
        EXPECT_EQ(uint8_t(flat[0]), up);
        EXPECT_EQ(flat.substr(1), std::string(11, char(down))) << int(period);
    }
    // Direction 0: every byte moves the same way, whatever the period.
    EXPECT_EQ(bodyAndRecord(3, 0).first, std::string(12, char(down)));
}

TEST(FileCodec, DetectsVersionsFromHeaders) {
    CodecScratch scratch;
    std::string countZero(40, '\0');
    // Six bytes replace six, so the buffer stays 40 long. The explicit length keeps the zero after
    // the letters, which a plain literal would lose.
    countZero.replace(0, 6, std::string("TLATA\0", 6));
    std::string countNegative = countZero;
    // Offset 8 holds the entry count as a signed 32-bit value, so four 0xFF bytes read as -1.
    // Together with the zero count above, this shows that the magic alone does not make a pack.
    countNegative.replace(8, 4, "\xff\xff\xff\xff");

    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case plainCases[] = {
        {"json", kJson},
        {"count zero", countZero},
        {"count negative", countNegative},
        {"magic only", std::string("TLATA\0\1\1\1\1", 10)},
        {"empty", ""},
    };
    // The ten-byte case ends inside the count field at offsets 8..11, so detection must cope with
    // a header that stops early. Each of these files then loads as plain text, so an unrecognised
    // file is passed through, not rejected.
    for (const Case& c : plainCases) {
        scratch.write("f", c.bytes);
        const LoadResult loaded = loadThroughCodec(scratch.path("f"));
        EXPECT_EQ(loaded.detected, FileCodecVersion::Plain) << c.name;
        EXPECT_TRUE(loaded.ok) << c.name;
        EXPECT_EQ(loaded.data, c.bytes) << c.name;  // read unchanged
    }
    // Detection does not report missing files or folders. They come back as Plain, and the failure
    // only shows when decodePack tries to read them.
    EXPECT_EQ(FileCodec::getFileCodecVersion(scratch.path("missing")), FileCodecVersion::Plain);
    EXPECT_EQ(FileCodec::getFileCodecVersion(scratch.folder()), FileCodecVersion::Plain);

    // A version-1 pack whose scrambled name reads as version 2 at offset 24, with a length that
    // fits the AES form, is still a version-1 pack. Seed 1 with direction 0 lowers every record
    // byte by the seed's shift, so name bytes 8..11 of (shift+2, shift, shift, shift) become
    // 02 00 00 00.
    const uint8_t shift = PackFormat::shiftForSeed(1);
    // The record follows a 16-byte header, so name byte 8 lands at pack offset 24. Eight letters
    // fill the space before it, and shift + 2 lowered by shift leaves the 2.
    std::string name = "abcdefgh";
    name += char(shift + 2);
    name += std::string(3, char(shift));
    name += ".json";
    scratch.write(name, sampleBytes(32, 3));
    Encoder encoder;
    ASSERT_TRUE(encoder.createPack(scratch.folder(), name, scratch.path("pack"), {4, 0, 1}));
    const std::string pack = scratch.read("pack");
    // These two asserts prove that the collision really exists. If the layout or the shift
    // changed, the detection check below could pass without testing the ambiguous case.
    ASSERT_EQ(PackFormat::readInt32(reinterpret_cast<const unsigned char*>(pack.data()) +
                                    PackFormat::kVersionAt),
              2);
    ASSERT_EQ((pack.size() - PackFormat::kAESHeaderSize) % 16, 0u);
    const LoadResult loaded = loadThroughCodec(scratch.path("pack"));
    EXPECT_EQ(loaded.detected, FileCodecVersion::Scrambled);
    EXPECT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.data, sampleBytes(32, 3));
    EXPECT_TRUE(Decoder::validatePack(scratch.path("pack")));
    EXPECT_FALSE(Decoder::validatePack(scratch.path("missing")));
}

// Damaged or hostile packs are refused; nothing is read or written out of bounds (the
// sanitizer build runs this too).
TEST(FileCodec, RefusesDamagedPacks) {
    CodecScratch scratch;
    scratch.write("src", kJson);
    Encoder encoder;
    // Both packs start out intact and are cut or altered below, so each case differs from a
    // readable file in one known way.
    ASSERT_TRUE(encoder.createPack(scratch.folder(), "src", scratch.path("v1"), {3, 1, 77}));
    const std::string v1 = scratch.read("v1");
    PackFormat::KeySettings keySettings;
    keySettings.keySeed.fill(0x33);
    FileAES aes;
    ASSERT_TRUE(aes.createPack(scratch.folder(), "src", scratch.path("v2"), keySettings));
    const std::string v2 = scratch.read("v2");

    // A version-1 pack carrying the given body length and `following` bytes after its record.
    auto v1WithLength = [](int32_t bodyLength, size_t following) {
        // Entry{} zeroes the record, leaving a one-letter name with its terminator. The length is
        // written before scrambling because readers restore the record first, and they then see
        // exactly the requested value.
        const PackFormat::Header header = PackFormat::makeHeader({2, 1, 40});
        PackFormat::Entry entry{};
        entry[0] = 'a';
        PackFormat::writeInt32(entry.data() + PackFormat::kBodyLengthAt, bodyLength);
        PackFormat::scrambleEntry(header, entry.data(), false);
        return toBytes(header.data(), header.size()) + toBytes(entry.data(), entry.size()) +
               std::string(following, 'q');
    };
    // A version-2 pack of one block whose plain last byte is `padding`.
    auto v2WithPadding = [](uint8_t padding) {
        PackFormat::KeySettings settings;
        settings.keyOffset = 9;
        // The key is derived from the finished header, just as a reader derives it, so the block
        // decrypts properly and the padding byte alone decides the outcome.
        const PackFormat::AESHeader header = PackFormat::makeAESHeader(settings);
        std::string plain(16, 'p');
        plain[15] = char(padding);
        return toBytes(header.data(), header.size()) +
               encryptBlock(plain, PackFormat::deriveKey(header.data()));
    };
    std::string v2NoMagic = v2;
    v2NoMagic[0] = 'X';

    const FileCodecVersion scrambled = FileCodecVersion::Scrambled, aesForm = FileCodecVersion::AES;
    // The length cases have 10 bytes after the record, so 11 is the smallest excess. 2^31-1 would
    // overflow if added to an offset in 32 bits, and INT32_MIN has no positive counterpart. For
    // AES, the bytes after the header must form whole 16-byte blocks, and the padding value must
    // lie in 1..16, which makes 0 and 17 the nearest bad values. Version 7 matches no known
    // format, so even readable JSON fails.
    const struct {
        const char* what;
        std::string bytes;
        FileCodecVersion version;
    } cases[] = {
        {"v1 body cut by one byte", v1.substr(0, v1.size() - 1), scrambled},
        {"v1 body length -1", v1WithLength(-1, 10), scrambled},
        {"v1 body length INT32_MIN", v1WithLength(INT32_MIN, 10), scrambled},
        {"v1 body length 2^31-1", v1WithLength(0x7FFFFFFF, 10), scrambled},
        {"v1 body length one past the end", v1WithLength(11, 10), scrambled},
        {"v1 record cut short", v1.substr(0, 40), scrambled},
        {"v1 header only", v1.substr(0, 16), scrambled},
        {"v1 without magic", "TLATB" + v1.substr(5), scrambled},
        {"v2 shorter than its header", v2.substr(0, 20), aesForm},
        {"v2 header only", v2.substr(0, 28), aesForm},
        {"v2 one byte extra", v2 + "x", aesForm},
        {"v2 one byte short", v2.substr(0, v2.size() - 1), aesForm},
        {"v2 without magic", v2NoMagic, aesForm},
        {"v2 padding byte 0", v2WithPadding(0), aesForm},
        {"v2 padding byte 17", v2WithPadding(17), aesForm},
        {"v2 padding byte 200", v2WithPadding(200), aesForm},
        {"unknown version", kJson, static_cast<FileCodecVersion>(7)},
    };
    for (const auto& c : cases) {
        scratch.write("bad", c.bytes);
        // The version is imposed here, not detected: a file without the magic would be taken as
        // Plain and read successfully, and its damage would go unnoticed.
        FileCodec codec(c.version);
        EXPECT_FALSE(codec.decodePack(scratch.path("bad"))) << c.what;
        // A refused pack must leave no partial output, so callers cannot mistake half-decoded
        // bytes for content.
        EXPECT_EQ(codec.size(), 0u) << c.what;
        EXPECT_TRUE(codec.data().empty()) << c.what;
    }
    // The largest valid padding still decodes (to nothing).
    scratch.write("ok", v2WithPadding(16));
    FileCodec whole(FileCodecVersion::AES);
    EXPECT_TRUE(whole.decodePack(scratch.path("ok")));
    // A padding byte of 16 means the entire block is padding, so success with size 0 is a valid
    // result. Callers need the return value to tell it from a failure.
    EXPECT_EQ(whole.size(), 0u);

    // A codec that decoded one file and then fails on the next is left empty.
    FileCodec reused(FileCodecVersion::Scrambled);
    // The first decode has to succeed, so that there is old content which the failing second
    // decode must clear.
    ASSERT_TRUE(reused.decodePack(scratch.path("v1")));
    EXPECT_EQ(reused.data(), kJson);
    EXPECT_FALSE(reused.decodePack(scratch.path("missing")));
    EXPECT_TRUE(reused.data().empty());

    // A plain file that cannot be read is a failure, not an empty success.
    FileCodec plain(FileCodecVersion::Plain);
    EXPECT_FALSE(plain.decodePack(scratch.path("missing")));
    // On Linux a folder can be opened for reading and only the read itself fails, so checking the
    // open alone would not catch this.
    EXPECT_FALSE(plain.decodePack(scratch.folder()));
}

TEST(FileCodec, UnpackWritesExactlyTheDecodedBytes) {
    CodecScratch scratch;
    const std::string source = sampleBytes(500, 9);
    scratch.write("src", source);
    FileCodec codec(FileCodecVersion::Scrambled);
    ASSERT_TRUE(codec.createPack(scratch.folder(), "src", scratch.path("pack")));
    // One object serves both directions here. createPack works from the file on disk, and
    // decodePack then fills the buffer that unpack writes out.
    ASSERT_TRUE(codec.decodePack(scratch.path("pack")));
    scratch.write("out", std::string(2000, 'o'));  // replaced, not overwritten in part
    EXPECT_TRUE(codec.unpack(scratch.path("out")));
    EXPECT_EQ(scratch.read("out"), source);

    Decoder decoder;
    ASSERT_TRUE(decoder.decodePack(scratch.path("pack")));
    EXPECT_TRUE(decoder.unpack(scratch.path("out2")));
    EXPECT_EQ(scratch.read("out2"), source);

    // Decoding an empty file succeeds, but unpack refuses to write when there is nothing to write
    // and creates no file. A false result from unpack therefore does not always mean an I/O error.
    scratch.write("empty", "");
    FileCodec empty(FileCodecVersion::Plain);
    EXPECT_TRUE(empty.decodePack(scratch.path("empty")));
    EXPECT_FALSE(empty.unpack(scratch.path("out3")));
    EXPECT_FALSE(scratch.exists("out3"));
    EXPECT_FALSE(codec.unpack(scratch.path("no-such-folder/out")));

    // The failed unpack above left the content in place. takeData hands it over and empties the
    // codec, so a later read or unpack needs another decodePack.
    EXPECT_EQ(codec.takeData(), source);
    EXPECT_EQ(codec.size(), 0u);
}

// The record's name field holds 51 bytes and a terminating zero.
TEST(Encoder, RefusesFilesThatDoNotFitTheRecord) {
    CodecScratch scratch;
    // Both files exist on disk, so the 52-character name can be refused only for its length.
    const std::string fits(51, 'n'), tooLong(52, 'n');
    scratch.write(fits, "abc");
    scratch.write(tooLong, "abc");
    mkdir(scratch.path("folder").c_str(), 0700);
    scratch.write("folder/inner", "abc");

    Encoder encoder;
    PackFormat::Entry entry{};
    // The entry comes back unscrambled, which is why its fields can be compared directly.
    // Scrambling is left to the pack writer.
    ASSERT_TRUE(encoder.createEntry(scratch.folder(), fits, entry));
    EXPECT_EQ(toBytes(entry.data(), 52), fits + '\0');
    EXPECT_EQ(PackFormat::readInt32(entry.data() + PackFormat::kBodyLengthAt), 3);
    EXPECT_EQ(PackFormat::readInt32(entry.data() + PackFormat::kBodyOffsetAt), 0);
    ASSERT_TRUE(encoder.createPack(scratch.folder(), fits, scratch.path("ok")));
    EXPECT_EQ(loadThroughCodec(scratch.path("ok")).data, "abc");

    // Names of 60 characters and "missing" have no file, while "folder" and the empty name denote
    // folders. "folder/inner" is a readable file, yet a name containing a path is refused too.
    for (const std::string& name :
         {tooLong, std::string(60, 'n'), std::string("missing"), std::string("folder"),
          std::string("folder/inner"), std::string("")}) {
        EXPECT_FALSE(encoder.createEntry(scratch.folder(), name, entry)) << name;
        EXPECT_FALSE(encoder.createPack(scratch.folder(), name, scratch.path("out"))) << name;
        // Failure must leave no pack behind, not even an empty or partial one.
        EXPECT_FALSE(scratch.exists("out")) << name;
    }
    FileAES aes;
    EXPECT_FALSE(aes.createPack(scratch.folder(), "missing", scratch.path("out")));
    EXPECT_FALSE(aes.createPack(scratch.folder(), "folder", scratch.path("out")));
    EXPECT_FALSE(scratch.exists("out"));
}

}  // namespace
