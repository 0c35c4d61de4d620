/*
 * Writes known values and bytes through memory blocks and streams, then checks the exact bytes
 * stored and the values read back. The stream tests write through an output stream, look at its
 * raw bytes and feed them to an input stream, so a layout change fails even if writer and reader
 * still agree. The block tests push offsets and lengths past both ends to pin the clipping. The
 * last two tests read patterned data through a buffered stream and through a skip, where a
 * misplaced byte shows as a wrong value.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "Audio/BufferedInputStream.h"
#include "Audio/MemoryBlock.h"
#include "Audio/MemoryInputStream.h"
#include "Audio/MemoryOutputStream.h"

using namespace Tolvane::Audio;

namespace {

// Copies getDataSize() bytes, the amount written rather than any spare capacity, so the result
// stays valid when the stream changes later.
std::vector<uint8_t> bytesOf(const MemoryOutputStream& out) {
    const auto* data = static_cast<const uint8_t*>(out.getData());
    return std::vector<uint8_t>(data, data + out.getDataSize());
}

MemoryBlock blockOf(std::initializer_list<uint8_t> bytes) {
    std::vector<uint8_t> data(bytes);
    return MemoryBlock(data.data(), data.size());
}

}  // namespace

TEST(MemoryStream, CompressedIntEncodingRoundTrips) {
    struct Case {
        int value;
        std::vector<uint8_t> bytes;
    };
    // The first byte holds the count of value bytes, with its top bit set for a negative number;
    // the magnitude follows, lowest byte first, without leading zero bytes. 300 is 0x012C, giving
    // 02 2C 01. INT_MIN is included because its magnitude, 0x80000000, does not fit in a positive
    // int.
    const std::vector<Case> cases = {
        {0, {0x00}},
        {300, {0x02, 0x2C, 0x01}},
        {-1, {0x81, 0x01}},
        {INT_MAX, {0x04, 0xFF, 0xFF, 0xFF, 0x7F}},
        {INT_MIN, {0x84, 0x00, 0x00, 0x00, 0x80}},
    };
    for (const Case& c : cases) {
        MemoryOutputStream out;
        ASSERT_TRUE(out.writeCompressedInt(c.value));
        EXPECT_EQ(bytesOf(out), c.bytes) << c.value;
        MemoryInputStream in(out.getData(), out.getDataSize(), false);
        EXPECT_EQ(in.readCompressedInt(), c.value);
        // Proves the reader took the header and exactly the bytes it announced, leaving nothing
        // behind for a following value.
        EXPECT_TRUE(in.isExhausted());
    }
    // More than four value bytes, and a header promising bytes that are missing, read as 0.
    for (const MemoryBlock& bad : {blockOf({0x05, 1, 2, 3, 4, 5}), blockOf({0x02, 0x2C})}) {
        MemoryInputStream in(bad, false);
        EXPECT_EQ(in.readCompressedInt(), 0);
    }
}

TEST(MemoryStream, NumbersAreLittleEndianAndShortReadsGiveZero) {
    MemoryOutputStream out;
    out.writeShort(0x0102);
    out.writeInt(0x01020304);
    out.writeInt64(0x0102030405060708LL);
    out.writeFloat(1.5f);
    out.writeDouble(-2.25);
    out.writeBool(true);
    const std::vector<uint8_t> bytes = bytesOf(out);
    // Values are packed without padding or type marks: the short is at 0, the int at 2, the int64
    // at 6, the float at 14, the double at 18 and the bool at 26.
    ASSERT_EQ(bytes.size(), 2u + 4 + 8 + 4 + 8 + 1);
    EXPECT_EQ(bytes[0], 0x02);
    EXPECT_EQ(bytes[2], 0x04);
    EXPECT_EQ(bytes[5], 0x01);
    EXPECT_EQ(bytes[6], 0x08);
    uint32_t floatBits;
    std::memcpy(&floatBits, &bytes[14], 4);
    EXPECT_EQ(floatBits, 0x3FC00000u);  // 1.5f, stored little-endian on a little-endian host

    MemoryInputStream in(out.getData(), out.getDataSize(), true);
    // Nothing in the data tells the types apart, so the reads must follow the order of the writes.
    EXPECT_EQ(in.readShort(), 0x0102);
    EXPECT_EQ(in.readInt(), 0x01020304);
    EXPECT_EQ(in.readInt64(), 0x0102030405060708LL);
    EXPECT_EQ(in.readFloat(), 1.5f);
    EXPECT_EQ(in.readDouble(), -2.25);
    EXPECT_TRUE(in.readBool());
    EXPECT_EQ(in.readInt(), 0);  // nothing left
    EXPECT_EQ(in.readByte(), 0);
}

TEST(MemoryStream, OutputStreamGrowthFixedBuffersAndPositions) {
    MemoryBlock block;
    {
        MemoryOutputStream out(block, false);
        std::vector<char> data(300, 'x');
        ASSERT_TRUE(out.write(data.data(), data.size()));
        // The caller's block grows by half again plus 32, rounded down to 32: (300+150+32) → 480.
        EXPECT_EQ(block.getSize(), 480u);
    }
    EXPECT_EQ(block.getSize(), 300u);  // trimmed to what was written when the stream ends

    {
        MemoryOutputStream out(block, true);  // appends after the existing 300 bytes
        EXPECT_EQ(out.getPosition(), 300);
        out.writeByte('y');
    }
    ASSERT_EQ(block.getSize(), 301u);
    EXPECT_EQ(block[300], 'y');

    char fixed[10];
    MemoryOutputStream fixedOut(fixed, sizeof fixed);
    // One byte more than the buffer holds. The write is refused as a whole, so the position stays
    // at 0 instead of stopping at 10.
    char eleven[11] = {};
    EXPECT_FALSE(fixedOut.write(eleven, 11));
    EXPECT_EQ(fixedOut.getPosition(), 0);
    EXPECT_TRUE(fixedOut.write("abc", 3));
    EXPECT_STREQ(static_cast<const char*>(fixedOut.getData()), "abc");  // terminated after the data

    MemoryOutputStream out;
    out.write("hello", 5);
    // Five bytes are written, so 6 lies past the end and is refused. Writing at 1 replaces the 'e'
    // without cutting off what follows.
    EXPECT_FALSE(out.setPosition(6));
    EXPECT_TRUE(out.setPosition(1));
    out.write("E", 1);
    EXPECT_TRUE(out.setPosition(-1));  // negative: the end
    EXPECT_EQ(out.getPosition(), 5);
    EXPECT_EQ(std::string(static_cast<const char*>(out.getData())), "hEllo");
}

TEST(MemoryStream, MemoryBlockEditsStayInsideTheBlock) {
    MemoryBlock block = blockOf({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    MemoryBlock cut = block;
    // The length is clipped to the eight bytes that follow offset 2.
    cut.removeSection(2, 100);
    EXPECT_EQ(cut, blockOf({0, 1}));
    MemoryBlock middle = block;
    middle.removeSection(2, 3);
    EXPECT_EQ(middle, blockOf({0, 1, 5, 6, 7, 8, 9}));
    MemoryBlock inserted = blockOf({0, 1, 2});
    const uint8_t extra[] = {7, 8};
    // The arguments are data, count and position: the old bytes 1 and 2 move up by two to make
    // room at index 1.
    inserted.insert(extra, 2, 1);
    EXPECT_EQ(inserted, blockOf({0, 7, 8, 1, 2}));

    uint8_t out[5];
    // Offsets -2 and -1 lie before the block and give zeros; the remaining three bytes come from
    // indexes 0 to 2.
    block.copyTo(out, -2, 5);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 5), (std::vector<uint8_t>{0, 0, 0, 1, 2}));
    block.copyTo(out, 8, 5);  // past the end reads as zeros
    EXPECT_EQ(std::vector<uint8_t>(out, out + 5), (std::vector<uint8_t>{8, 9, 0, 0, 0}));

    MemoryBlock target = blockOf({0, 0, 0, 0});
    const uint8_t source[] = {1, 2, 3, 4, 5, 6};
    target.copyFrom(source, -2, 6);  // skips two source bytes
    EXPECT_EQ(target, blockOf({3, 4, 5, 6}));
    target.copyFrom(source, 3, 6);  // stops at the block's end
    EXPECT_EQ(target, blockOf({3, 4, 5, 1}));

    MemoryBlock bits = blockOf({0xF0, 0x0F});
    // Bits count from the lowest bit of byte 0. The high half of 0xF0 is bits 4 to 7 and the low
    // half of 0x0F is bits 8 to 11, so these eight bits are all ones.
    EXPECT_EQ(bits.getBitRange(4, 8), 0xFF);
    EXPECT_EQ(bits.getBitRange(12, 20), 0x0);  // only 4 bits exist there
    EXPECT_EQ(bits.getBitRange(0, 0), 0);
    bits.setBitRange(6, 4, 0xA);  // 1010 over bits 6..9
    EXPECT_EQ(bits.getBitRange(6, 4), 0xA);
    // Writing 0xA put 0 in bit 6 and 1 in bit 7. Bits 4 and 5 keep their old ones, which is 0x30,
    // so the write left its neighbours alone.
    EXPECT_EQ(bits.getBitRange(0, 6), 0x30);
    bits.setBitRange(14, 8, 0xFF);  // bits past the end are dropped
    EXPECT_EQ(bits.getSize(), 2u);
    EXPECT_EQ(bits.getBitRange(14, 2), 0x3);
}

TEST(MemoryStream, BufferedStreamSizesAndReadsAcrossRefills) {
    std::vector<uint8_t> data(5000);
    // Because 7 is odd, the pattern repeats only after 256 bytes, so data shifted by less than
    // that cannot match.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);

    MemoryInputStream hundred(data.data(), 100, false);
    // A request larger than the source shrinks to the source's length, but not below 32, as the
    // 20-byte source shows. With a long source, a request of 10 is raised to 256.
    EXPECT_EQ(BufferedInputStream(hundred, 4096).getBufferSize(), 100);
    MemoryInputStream twenty(data.data(), 20, false);
    EXPECT_EQ(BufferedInputStream(twenty, 4096).getBufferSize(), 32);
    MemoryInputStream whole(data.data(), data.size(), false);
    EXPECT_EQ(BufferedInputStream(whole, 10).getBufferSize(), 256);

    // Passing true hands the source over to the buffered stream; the test never deletes it itself.
    auto* source = new MemoryInputStream(data.data(), data.size(), false);
    BufferedInputStream buffered(source, 300, true);
    std::vector<uint8_t> got;
    uint8_t chunk[77];
    int step = 0;
    while (!buffered.isExhausted()) {
        // Sizes run from 1 to 77, so they fit the chunk: 1, 14, 27, 40, 53, 66, 2 and so on. Such
        // uneven steps make reads straddle the edges of the 300-byte buffer at varying places.
        const int count = buffered.read(chunk, 1 + (step++ * 13) % 77);
        ASSERT_GE(count, 0);
        // Must come before the stepping back below, which overwrites chunk. After 20 full reads
        // the position is 642, leaving room to go back 50.
        got.insert(got.end(), chunk, chunk + count);
        if (step == 20) {
            // Step back inside the kept overlap, then far back, and re-read.
            const int64_t position = buffered.getPosition();
            buffered.setPosition(position - 50);
            ASSERT_EQ(buffered.read(chunk, 50), 50);
            EXPECT_EQ(0, std::memcmp(chunk, data.data() + position - 50, 50));
            buffered.setPosition(10);
            EXPECT_EQ(static_cast<uint8_t>(buffered.peekByte()), data[10]);
            // Returns to where the loop left off; otherwise bytes would be collected twice and the
            // final comparison would fail.
            buffered.setPosition(position);
        }
    }
    EXPECT_EQ(got, data);
    EXPECT_EQ(buffered.peekByte(), 0);
    EXPECT_EQ(buffered.read(chunk, 10), 0);
}

TEST(MemoryStream, SkipAndReadIntoBlock) {
    std::vector<uint8_t> data(40000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
    MemoryInputStream in(data.data(), data.size(), false);
    // Naming the base class bypasses virtual dispatch, so its own version runs even if the memory
    // stream overrides it.
    in.InputStream::skipNextBytes(20000);  // the generic chunked skip
    EXPECT_EQ(in.getPosition(), 20000);
    MemoryBlock block = blockOf({1, 2});
    // Appends after the two bytes already in the block, hence 102 in total. The first new byte is
    // 20000 % 256 = 32.
    EXPECT_EQ(in.readIntoMemoryBlock(block, 100), 100u);
    ASSERT_EQ(block.getSize(), 102u);
    EXPECT_EQ(static_cast<uint8_t>(block[2]), static_cast<uint8_t>(20000 % 256));
    EXPECT_EQ(in.getNumBytesRemaining(), 40000 - 20100);
}
