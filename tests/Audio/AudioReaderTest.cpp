#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "Audio/AudioFileReader.h"
#include "Audio/AudioReaderSource.h"
#include "Audio/AudioSequenceReader.h"
#include "Audio/AudioSubsectionReader.h"
#include "AudioTestFileWriter.h"

using namespace Tolvane::Audio;
using AudioTestFiles::FileFormat;
using AudioTestFiles::positionSampleLeft;
using AudioTestFiles::positionSampleRight;

namespace {

// Sample i of every channel is i, so reads show exactly which samples they touched.
class IndexReader : public AudioReader {
public:
    // Setting usesFloatingPointData goes with readSamples writing floats through the int pointers;
    // the two must change together. Whole numbers are exact in a float up to 2^24, far above the
    // lengths used here.
    explicit IndexReader(int64_t length, int channels = 2) {
        sampleRate = 44100;
        lengthInSamples = length;
        numChannels = channels;
        usesFloatingPointData = true;
    }
    bool valid() const override { return true; }
    // Null channel pointers are skipped, and samples at or past the length are written as zeros
    // with a true result, so running off the end is silence and not a failure.
    bool readSamples(int** dest, int numDest, int offset, int64_t start, int n) override {
        for (int c = 0; c < numDest; ++c) {
            if (dest[c] == nullptr) continue;
            auto* out = reinterpret_cast<float*>(dest[c]) + offset;
            for (int i = 0; i < n; ++i)
                out[i] = start + i < lengthInSamples ? static_cast<float>(start + i) : 0.0f;
        }
        return true;
    }
};

// Scales the 16-bit value as the reader does. Dividing by 32768, a power of two, is exact in a
// float, so the tests can compare with equality instead of a tolerance.
float position(int channel, int64_t index, int salt = 0) {
    return (channel == 0 ? positionSampleLeft(index, salt) : positionSampleRight(index, salt)) /
           32768.0f;
}

// Salt and duration are both part of the file name, so tests asking for different signals do not
// share a cached file.
std::string positionWav(double seconds, int salt = 0) {
    FileFormat format;
    return AudioTestFiles::cachedFile(
        "position-" + std::to_string(salt) + "-" + std::to_string(seconds) + ".wav", format,
        static_cast<int64_t>(44100 * seconds), AudioTestFiles::positionSignal(salt));
}

// The channel argument is ignored, so every channel carries the same wave. The default amplitude
// of 0.5 is also written into sineError, and the two must stay equal.
AudioTestFiles::Signal sine(double frequency, int rate, float amplitude = 0.5f) {
    return [=](int, int64_t i) {
        return amplitude * static_cast<float>(std::sin(2 * M_PI * frequency * i / rate));
    };
}

// Largest difference from the source sine over [from, to), as the reader delivers it.
double sineError(AudioReader& reader, double frequency, int from, int to) {
    // Reading starts at 0 even though comparing starts at from, which leaves a codec's start-up
    // out of the error while still checking that sample i of the read is sample i of the source.
    // Only the first channel is fetched.
    std::vector<float> samples(static_cast<size_t>(to));
    float* dest[1] = {samples.data()};
    EXPECT_TRUE(reader.read(dest, 1, 0, to));
    double error = 0;
    for (int i = from; i < to; ++i)
        error = std::max(error, std::fabs(samples[i] - 0.5 * std::sin(2 * M_PI * frequency * i /
                                                                      reader.sampleRate)));
    return error;
}

}  // namespace

TEST(AudioReader, WavReadsExactSamplesInAnyOrder) {
    AudioFileReader reader(positionWav(1.0));
    ASSERT_TRUE(reader.valid());
    EXPECT_EQ(reader.lengthInSamples, 44100);
    EXPECT_EQ(reader.numChannels, 2);
    EXPECT_EQ(reader.sampleRate, 44100);
    EXPECT_EQ(reader.bitsPerSample, 16);

    std::vector<float> left(512), right(512);
    float* dest[2] = {left.data(), right.data()};
    // The read at 43900 crosses the end of the file: its first 200 samples reach index 44099 and
    // the other 312 must be zero. The step from 15000 to 15512 is the one sequential pair.
    for (int64_t start :
         {30000, 0, 15000, 15512, 43900}) {  // out of order, then sequential, then the end
        ASSERT_TRUE(reader.read(dest, 2, start, 512));
        for (int i = 0; i < 512; ++i) {
            const int64_t index = start + i;
            const float expectedLeft = index < 44100 ? position(0, index) : 0.0f;
            const float expectedRight = index < 44100 ? position(1, index) : 0.0f;
            ASSERT_EQ(left[i], expectedLeft) << "at " << index;
            ASSERT_EQ(right[i], expectedRight) << "at " << index;
        }
    }

    // Before sample 0: zeros, then the file from its start.
    ASSERT_TRUE(reader.read(dest, 2, -100, 512));
    for (int i = 0; i < 100; ++i) ASSERT_EQ(left[i], 0.0f);
    // Output sample 100 is file sample 0, so a negative start shifts the file later and does not
    // cut off its beginning.
    for (int i = 100; i < 512; ++i) ASSERT_EQ(left[i], position(0, i - 100));
}

TEST(AudioReader, ChannelRoutingIntoBuffers) {
    FileFormat mono;
    mono.channels = 1;
    const std::string monoPath =
        AudioTestFiles::cachedFile("mono.wav", mono, 4410, AudioTestFiles::positionSignal(3));
    AudioFileReader monoReader(monoPath);
    ASSERT_TRUE(monoReader.valid());
    AudioBuffer<float> buffer(2, 300);
    buffer.clear();
    // 256 samples from file position 1000 go to buffer position 10. The clear flag has to drop
    // here, or later operations would take the buffer for silence and skip it.
    monoReader.read(&buffer, 10, 256, 1000, true, true);
    EXPECT_FALSE(buffer.hasBeenCleared());
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(buffer.getReadPointer(0)[10 + i], position(0, 1000 + i, 3));
        ASSERT_EQ(buffer.getReadPointer(1)[10 + i], position(0, 1000 + i, 3));
    }

    // Only the right channel wanted: the file's second channel lands in both buffer channels.
    AudioFileReader stereo(positionWav(1.0));
    stereo.read(&buffer, 0, 256, 500, false, true);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(buffer.getReadPointer(0)[i], position(1, 500 + i));
        ASSERT_EQ(buffer.getReadPointer(1)[i], position(1, 500 + i));
    }

    Range<float> levels[2];
    // The range covers the whole second of audio. The two ends differ in size, -8820 and 8816
    // before scaling, so swapping them or taking an absolute peak would fail.
    stereo.readMaxLevels(0, 44100, levels, 2);
    EXPECT_EQ(levels[0].start, -2205 * 4 / 32768.0f);
    EXPECT_EQ(levels[0].end, 2204 * 4 / 32768.0f);
}

TEST(AudioReader, SubsectionAndLoopingReaderSource) {
    // A section of 500 samples starting at 900 is cut to the 100 that the 1000-sample source still
    // has.
    AudioSubsectionReader subsection(new IndexReader(1000), 900, 500, true);
    EXPECT_EQ(subsection.lengthInSamples, 100);
    std::vector<float> left(50, -1.0f), right(50, -1.0f);
    float* dest[2] = {left.data(), right.data()};
    // Position 80 of the section is source sample 980. Twenty samples remain up to 999, and the
    // other 30 must overwrite the -1 filler with zeros.
    ASSERT_TRUE(subsection.read(dest, 2, 80, 50));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(left[i], 980.0f + i);
    for (int i = 20; i < 50; ++i) EXPECT_EQ(right[i], 0.0f);

    AudioReaderSource source(new IndexReader(1000), true);
    source.setLooping(true);
    source.setNextReadPosition(900);
    AudioBuffer<float> buffer(2, 200);
    // Starting at 900, the block takes 100 samples up to the end and 100 from the start again,
    // which leaves the next position at (900 + 200) mod 1000 = 100.
    source.getNextAudioBlock(AudioSourceChannelInfo(&buffer, 0, 200));
    for (int i = 0; i < 100; ++i) EXPECT_EQ(buffer.getReadPointer(1)[i], 900.0f + i);
    for (int i = 100; i < 200; ++i) EXPECT_EQ(buffer.getReadPointer(1)[i], i - 100.0f);
    EXPECT_EQ(source.getNextReadPosition(), 100);

    // A loop shorter than the block repeats inside it instead of leaving the rest unwritten.
    AudioReaderSource shortLoop(new IndexReader(100), true);
    shortLoop.setLooping(true);
    shortLoop.setNextReadPosition(50);
    AudioBuffer<float> block(2, 250);
    // The -1 filler makes an unwritten sample visible. From 50 the block runs through 50 to 99,
    // then 0 to 99 twice, and ends exactly on the loop point, so the next position is 0 and not
    // 100.
    std::fill(block.getWritePointer(0), block.getWritePointer(0) + 250, -1.0f);
    shortLoop.getNextAudioBlock(AudioSourceChannelInfo(&block, 0, 250));
    for (int i = 0; i < 250; ++i)
        ASSERT_EQ(block.getReadPointer(0)[i], static_cast<float>((50 + i) % 100)) << i;
    EXPECT_EQ(shortLoop.getNextReadPosition(), 0);
}

TEST(AudioReader, SequenceJoinsSegmentsWithoutGaps) {
    AudioSequenceData data;
    // The first number of an item is its duration in seconds, and it sets the segment's length
    // whatever the file holds: the last file has 0.5 s but takes up 3 s. The item of zero duration
    // gets no segment, and its file need not exist.
    data.items = {{2.0, positionWav(2.0, 1)}, {0.0, "ignored.wav"}, {3.0, positionWav(0.5, 2)}};
    AudioSequenceReader reader(data);
    ASSERT_TRUE(reader.valid());
    EXPECT_EQ(data.sampleRate, 44100);
    EXPECT_EQ(data.numChannels, 2);
    // 2 s + 3 s at 44100 Hz are 220500 samples; the second segment starts at 2 x 44100 = 88200.
    EXPECT_EQ(reader.lengthInSamples, 220500);
    ASSERT_EQ(reader.segmentStarts().size(), 2u);
    EXPECT_EQ(reader.segmentStarts().begin()->first, 0);
    EXPECT_EQ(reader.segmentStarts().rbegin()->first, 88200);

    std::vector<float> left(2048), right(2048);
    float* dest[2] = {left.data(), right.data()};
    ASSERT_TRUE(reader.read(dest, 2, 100000, 512));
    // Sequence position 100000 is 100000 - 88200 = 11800 samples into the second file, still
    // inside its 22050 samples.
    for (int i = 0; i < 512; ++i) ASSERT_EQ(left[i], position(0, 11800 + i, 2));

    // A read across the join takes the end of the first file and the start of the second.
    ASSERT_TRUE(reader.read(dest, 2, 88200 - 1000, 2048));
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(right[i], position(1, 87200 + i, 1)) << i;
    for (int i = 1000; i < 2048; ++i) ASSERT_EQ(right[i], position(1, i - 1000, 2)) << i;

    AudioSequenceData empty;
    EXPECT_FALSE(empty.isValid());
    AudioSequenceData zero;
    // The file is a good one, so the zero duration alone makes the data invalid: at least one item
    // must have a length.
    zero.items = {{0.0, positionWav(2.0, 1)}};
    EXPECT_FALSE(zero.isValid());
}

TEST(AudioReader, AacFilesAreAlignedWithTheirSource) {
    FileFormat adts;
    adts.muxer = "adts";
    adts.encoder = "aac";
    adts.channels = 1;
    const std::string adtsPath = AudioTestFiles::scratchFolder() + "/sine.aac";
    int packets = 0;
    ASSERT_TRUE(AudioTestFiles::writeAudioFile(adtsPath, adts, 44100, sine(1000, 44100), &packets));
    AudioFileReader raw(adtsPath);
    ASSERT_TRUE(raw.valid());
    // A raw ADTS stream carries no total length, so it comes from the number of frames, at 1024
    // samples per AAC frame. The count includes the encoder's padding and so is not the 44100
    // samples written.
    EXPECT_EQ(raw.lengthInSamples, packets * 1024);  // counted ADTS frames
    // The encoder's priming frame is dropped, so sample i is the source's sample i.
    EXPECT_LT(sineError(raw, 1000, 2048, 40000), 0.01);

    // Only the muxer differs from the raw file. Encoder and signal are the same, so a difference
    // in length or alignment comes from the container.
    FileFormat m4a = adts;
    m4a.muxer = "mp4";
    const std::string m4aPath = AudioTestFiles::scratchFolder() + "/sine.m4a";
    ASSERT_TRUE(AudioTestFiles::writeAudioFile(m4aPath, m4a, 44100, sine(1000, 44100)));
    AudioFileReader contained(m4aPath);
    ASSERT_TRUE(contained.valid());
    EXPECT_EQ(contained.lengthInSamples, 44100);
    // The container trims the priming itself: no frame may be dropped here.
    EXPECT_LT(sineError(contained, 1000, 2048, 40000), 0.01);
}

TEST(AudioReader, DamagedAdtsHeaderFallsBackToTheStreamDuration) {
    FileFormat adts;
    adts.muxer = "adts";
    adts.encoder = "aac";
    adts.channels = 1;
    const std::string path = AudioTestFiles::scratchFolder() + "/damaged.aac";
    int packets = 0;
    ASSERT_TRUE(AudioTestFiles::writeAudioFile(path, adts, 44100, sine(440, 44100), &packets));
    std::vector<char> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        // Stream buffer iterators copy the bytes as they are, whereas formatted reading would skip
        // those that look like white space. The block closes the file before it is rewritten.
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Walk four frames by their header lengths and break the fifth sync word.
    size_t offset = 0;
    for (int frame = 0; frame < 4; ++frame) {
        const auto* h = reinterpret_cast<const uint8_t*>(bytes.data() + offset);
        // The frame length is a 13-bit field: the low two bits of byte 3, all of byte 4 and the
        // top three of byte 5. With 0, 0x2E and 3 there it is 46 x 8 + 3 = 371 bytes. It includes
        // the header, so adding it leads to the next frame.
        offset += static_cast<size_t>(((h[3] & 3) << 11) | (h[4] << 3) | (h[5] >> 5));
    }
    // Confirms that the walk ended on a sync word; otherwise the next line would damage audio data
    // and leave the header chain whole.
    ASSERT_EQ(static_cast<uint8_t>(bytes[offset]), 0xFF);
    bytes[offset] = 0x00;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    AudioFileReader reader(path);
    ASSERT_TRUE(reader.valid());
    // A frame count that ignored the damage would give exactly this product. The bounds that
    // follow are wide around the true 44100 because a duration estimated from the stream is not
    // exact.
    EXPECT_NE(reader.lengthInSamples, packets * 1024);
    EXPECT_GT(reader.lengthInSamples, 20000);  // estimated, but of the right size
    EXPECT_LT(reader.lengthInSamples, 90000);
}

TEST(AudioReader, FramesLargerThanTheStreamAnnouncesAreReadWhole) {
    FileFormat large;
    large.muxer = "matroska";
    large.samplesPerPacket = 10000;  // the stream names no frame size, so 4096 is assumed
    const std::string path = AudioTestFiles::scratchFolder() + "/large-frames.mkv";
    // 30000 samples make three packets of 10000. Comparing every sample shows a frame cut off at
    // 4096 as well as one that pushes the following frames out of place.
    ASSERT_TRUE(
        AudioTestFiles::writeAudioFile(path, large, 30000, AudioTestFiles::positionSignal(4)));
    AudioFileReader reader(path);
    ASSERT_TRUE(reader.valid());
    std::vector<float> left(30000), right(30000);
    float* dest[2] = {left.data(), right.data()};
    ASSERT_TRUE(reader.read(dest, 2, 0, 30000));
    for (int i = 0; i < 30000; ++i) {
        ASSERT_EQ(left[i], position(0, i, 4)) << i;
        ASSERT_EQ(right[i], position(1, i, 4)) << i;
    }
}

TEST(AudioReader, PathsNeverReachUrlsOrPlaylists) {
    const std::string wav = positionWav(1.0);
    const std::string folder = AudioTestFiles::scratchFolder();
    // Removes the folder and the slash after it, which relies on cachedFile placing its files
    // directly in the scratch folder.
    const std::string wavName =
        wav.substr(folder.size() + 1);  // lists name files relative to themselves
    {
        // Each stream is a temporary that closes at the end of its statement, so the lists are
        // complete on disk before anything opens them.
        std::ofstream(folder + "/list.ffconcat")
            << "ffconcat version 1.0\nfile '" << wavName << "'\n";
        std::ofstream(folder + "/list.m3u8") << "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:1.0,\n"
                                             << wavName << "\n#EXT-X-ENDLIST\n";
        std::ofstream(folder + "/text.wav") << "not audio at all";
    }
    // FFmpeg itself would follow the concat list to the file it names.
    AVFormatContext* context = nullptr;
    AVDictionary* options = nullptr;
    // Lets FFmpeg open the file that the list names through the file protocol. The successful open
    // proves the list is well formed, so the reader's refusal below is not caused by a broken
    // list.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    ASSERT_EQ(avformat_open_input(&context, (folder + "/list.ffconcat").c_str(), nullptr, &options),
              0);
    EXPECT_STREQ(context->iformat->name, "concat");
    avformat_close_input(&context);
    // avformat_open_input leaves the options it did not use in the dictionary, which the caller
    // still has to free.
    av_dict_free(&options);

    for (const std::string& path :
         {folder + "/list.ffconcat", folder + "/list.m3u8", std::string("http://127.0.0.1:9/a.wav"),
          "concat:" + wav + "|" + wav, folder + "/text.wav", folder + "/missing.wav",
          std::string()}) {
        AudioFileReader reader(path);
        EXPECT_FALSE(reader.valid()) << path;
        std::vector<float> left(16, 1.0f);
        float* dest[1] = {left.data()};
        // Reading from an invalid reader must return false and not report silence as a success.
        EXPECT_FALSE(reader.readSamples(reinterpret_cast<int**>(dest), 1, 0, 0, 16));
    }
    // A path is a file name, never a URL: "file:" is part of the name, and no such file exists.
    EXPECT_FALSE(AudioFileReader("file:" + wav).valid());
    // The same file opens under its plain name, so the prefix alone caused the refusal above.
    EXPECT_TRUE(AudioFileReader(wav).valid());
}

TEST(AudioReader, FormatsOutsideTheAllowListAreRefused) {
    FileFormat au;
    au.muxer = "au";
    au.encoder = "pcm_s16be";
    const std::string path = AudioTestFiles::scratchFolder() + "/position.au";
    ASSERT_TRUE(AudioTestFiles::writeAudioFile(path, au, 4410, AudioTestFiles::positionSignal(5)));
    // FFmpeg itself reads the file.
    AVFormatContext* context = nullptr;
    // Opening the file directly first shows that it is intact and that FFmpeg knows the format,
    // which leaves the reader's list of formats as the reason for the refusal.
    ASSERT_EQ(avformat_open_input(&context, path.c_str(), nullptr, nullptr), 0);
    EXPECT_STREQ(context->iformat->name, "au");
    avformat_close_input(&context);

    testing::internal::CaptureStdout();
    AudioFileReader reader(path);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(reader.valid());
    // An invalid reader alone could also mean a missing or damaged file; the log text ties the
    // result to the format check.
    EXPECT_NE(log.find("not a media file of an allowed format"), std::string::npos) << log;
}

TEST(AudioReader, WithoutAnInstalledDecoderFilesAreInvalid) {
    // The setter returns the factory it replaces. The factory is shared by the whole process, so
    // it has to be put back or every later test that opens a file would fail.
    const AudioFileDecoderFactory installed = setAudioFileDecoderFactory(nullptr);
    ASSERT_NE(installed, nullptr);
    testing::internal::CaptureStdout();
    AudioFileReader reader(positionWav(1.0));
    const std::string log = testing::internal::GetCapturedStdout();
    // Restored before the expectations, with no early return between here and the reader's
    // construction. The last check of the test then proves that files open again.
    setAudioFileDecoderFactory(installed);
    EXPECT_FALSE(reader.valid());
    EXPECT_NE(log.find("no audio file decoder is installed"), std::string::npos) << log;
    EXPECT_TRUE(AudioFileReader(positionWav(1.0)).valid());
}

namespace {

// Delivers sample i as the value i in blocks of 100 and records the seeks asked for.
class CountingDecoder : public AudioFileDecoder {
public:
    // The list of seeks belongs to the test and is held by reference, since the reader takes over
    // the decoder itself; it must outlive the reader. A failAt above the length gives a decoder
    // that does not fail in order.
    CountingDecoder(std::vector<int64_t>& seeks, int64_t length, int64_t failAt)
        : mSeeks(seeks), mLength(length), mFailAt(failAt) {}
    bool open(const std::string&, AudioFileFormat& format) override {
        format.sampleRate = 1000;
        format.numChannels = 2;
        format.bitsPerSample = 32;
        format.lengthInSamples = mLength;
        return true;
    }
    bool seek(int64_t sample) override {
        mSeeks.push_back(sample);
        mNext = sample;
        return true;
    }
    // Returns the number of valid samples, 0 at the end or -1 on failure. The vectors are sized to
    // 100 even for a shorter last block, such as 50 samples at position 400 of 450, so a caller
    // must go by the count and not by their size. The right channel is negated to reveal swapped
    // channels.
    int readBlock(std::vector<float>& left, std::vector<float>& right) override {
        // The position is tested only at the start of a block, so a block that begins below
        // mFailAt is delivered whole even if it runs past it.
        if (mNext >= mFailAt) return -1;
        const int count = static_cast<int>(std::min<int64_t>(100, mLength - mNext));
        if (count <= 0) return 0;
        left.resize(100);
        right.resize(100);
        for (int i = 0; i < count; ++i) {
            left[i] = static_cast<float>(mNext + i);
            right[i] = -static_cast<float>(mNext + i);
        }
        mNext += count;
        return count;
    }

private:
    std::vector<int64_t>& mSeeks;
    int64_t mLength;
    int64_t mFailAt;
    int64_t mNext = 0;
};

}  // namespace

TEST(AudioReader, FileReaderSeeksOnlyForJumpsAndEndsInSilence) {
    std::vector<int64_t> seeks;
    AudioFileReader reader(std::make_unique<CountingDecoder>(seeks, 450, 1000), "any");
    ASSERT_TRUE(reader.valid());
    EXPECT_EQ(reader.lengthInSamples, 450);
    std::vector<float> left(300, 7.0f), right(300, 7.0f);
    float* dest[2] = {left.data(), right.data()};
    // Sequential reads across block edges decode on without seeking.
    ASSERT_TRUE(reader.read(dest, 2, 0, 150));
    // The first read stops in the middle of the block 100 to 199. The second must use the rest of
    // that block before decoding on, since the decoder itself already stands at 200.
    ASSERT_TRUE(reader.read(dest, 2, 150, 120));
    EXPECT_TRUE(seeks.empty());
    for (int i = 0; i < 120; ++i) {
        ASSERT_EQ(left[i], 150.0f + i);
        ASSERT_EQ(right[i], -150.0f - i);
    }
    // A jump seeks to the exact sample; reading past the end gives silence.
    ASSERT_TRUE(reader.read(dest, 2, 400, 300));
    // The decoder stands at 300 after the sequential reads, so 400 is a real jump and gives
    // exactly one seek. The 50 samples left in the file are followed by 250 zeros, and the read
    // still succeeds.
    EXPECT_EQ(seeks, std::vector<int64_t>{400});
    for (int i = 0; i < 50; ++i) ASSERT_EQ(left[i], 400.0f + i);
    for (int i = 50; i < 300; ++i) ASSERT_EQ(left[i], 0.0f) << i;

    // A decoder that fails: the rest of the read is zeroed and the read fails.
    std::vector<int64_t> otherSeeks;
    AudioFileReader failing(std::make_unique<CountingDecoder>(otherSeeks, 450, 100), "any");
    std::fill(left.begin(), left.end(), 7.0f);
    // After a seek to 50 the first block holds samples 50 to 149. The next one would start at 150,
    // above the limit of 100, and fails, so 100 samples are good and the last 50 must be zeros
    // instead of the filler 7.
    EXPECT_FALSE(failing.read(dest, 2, 50, 150));
    for (int i = 0; i < 100; ++i) ASSERT_EQ(left[i], 50.0f + i);
    for (int i = 100; i < 150; ++i) ASSERT_EQ(left[i], 0.0f) << i;

    // A null decoder is accepted by the constructor and gives an invalid reader instead of a
    // crash.
    EXPECT_FALSE(AudioFileReader(nullptr, "any").valid());
}
