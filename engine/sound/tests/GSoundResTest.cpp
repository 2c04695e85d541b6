// Sound files: which file is found, the header readers, resident data and the play streams.
#include "SoundEngineFixture.h"

namespace {

using SoundFileTest = SoundEngineTest;

// Seeks only for a start other than 0, since a fresh stream already stands there. The result
// shrinks to what was really read, so a short read shows as a different size.
Samples ReadAll(GStream& s, uint32_t start, uint32_t bytes) {
    Samples out(bytes / 2);
    if (start) s.Seek(start);
    const uint32_t got = s.Read(out.data(), bytes);
    out.resize(got / 2);
    return out;
}

// "shot" finds the .cmp file with 20 samples, 40 bytes. Removing that file changes nothing for the
// name, because its resource already exists. Asking for "shot.wav" makes a second resource, with
// the 10 samples of the wave file.
TEST_F(SoundFileTest, ANameWithoutExtensionFindsTheCompressedFileFirst) {
    files->Add("shot.wav", WaveFile(Ramp(10)));
    files->Add("shot.cmp", CompressedFile(Ramp(20)));
    // With true the header is read at once; with false the resource stays unloaded until something
    // needs it.
    GSoundRes* res = game->GetSoundRes(game->FindOrCreateSoundRes("shot", true));
    EXPECT_TRUE(res->Info().compressed);
    EXPECT_EQ(res->Info().dataLength, 40u);
    files->Remove("shot.cmp");
    GSoundRes* wav = game->GetSoundRes(game->FindOrCreateSoundRes("SHOT", false));
    EXPECT_EQ(wav, res) << "one resource per name, any case";
    GSoundRes* other = game->GetSoundRes(game->FindOrCreateSoundRes("shot.wav", true));
    EXPECT_FALSE(other->Info().compressed);
    EXPECT_EQ(other->Info().dataLength, 20u);
}

// The name leads to a .wav file, but its first bytes mark it as compressed. Its data starts after
// the 32-byte header and its length is the decoded one, 30 samples of 2 bytes.
TEST_F(SoundFileTest, TheContentDecidesNotTheExtension) {
    files->Add("voice.wav", CompressedFile(Ramp(30)));
    GSoundRes* res = game->GetSoundRes(game->FindOrCreateSoundRes("voice", true));
    EXPECT_TRUE(res->Info().compressed);
    EXPECT_EQ(res->Info().dataLength, 60u);
    EXPECT_EQ(res->Info().dataOffset, 32u);
}

// The message gives the name with .wav added. The fallback is found although its case differs, and
// its 7 samples give the 14 bytes.
TEST_F(SoundFileTest, AMissingFileIsReportedAndTheDefaultPlaysInstead) {
    files->Add("Default.wav", WaveFile(Ramp(7)));
    GSoundRes* res = game->GetSoundRes(game->FindOrCreateSoundRes("gone", true));
    EXPECT_TRUE(Printed("soundres 'gone.wav' not found."));
    EXPECT_EQ(game->resourceMissing, 1);
    EXPECT_EQ(res->Info().dataLength, 14u);
}

// The fallback bit is still set here, so the error names the default file and not the one asked
// for.
TEST_F(SoundFileTest, AMissingDefaultIsFatal) {
    EXPECT_EQ(FatalText([&] { game->FindOrCreateSoundRes("gone", true); }), "Error opening default.wav");
}

// The default file is present, which shows that the cleared bit and not its absence keeps it from
// being used.
TEST_F(SoundFileTest, WithoutTheFallbackBitAMissingFileIsFatalByItsOwnName) {
    files->Add("default.wav", WaveFile(Ramp(7)));
    game->textureOptionFlags &= ~GEngine::kDefaultFileFallback;
    EXPECT_EQ(FatalText([&] { game->FindOrCreateSoundRes("gone.wav", true); }), "Error opening gone.wav");
}

// The file is built by a function because the compressed cases need the engine's level table,
// which does not exist yet when the parameter list is initialised.
struct BadFile {
    const char* what;
    Bytes (*make)(const DeltaLevelTable& table);
};

// Works on its own copy and changes one byte; the position must lie inside the file.
Bytes Patched(Bytes b, size_t at, uint8_t value) {
    b[at] = value;
    return b;
}

// The 4 GB size matters because a 32-bit position plus 0xFFFFFFFF wraps to a small number: 44
// would become 43. In the compressed cases byte 8 belongs to the stored length and becomes 255,
// more than four samples need. Byte 14 adds 0x100000 to the data length, which claims over 524288
// samples; even at one bit each they would need 65536 bytes.
const BadFile kBadFiles[] = {
    {"not RIFF", [](const DeltaLevelTable&) { return Patched(WaveFile(Ramp(4)), 0, 'X'); }},
    {"not WAVE", [](const DeltaLevelTable&) { return Patched(WaveFile(Ramp(4)), 8, 'X'); }},
    {"too short for a RIFF header",
     [](const DeltaLevelTable&) {
         // Only the tag is there, while a RIFF header takes 12 bytes: tag, size and form type.
         return Bytes{'R', 'I', 'F', 'F'};
     }},
    {"no data chunk", [](const DeltaLevelTable&) { return WaveBuilder().Format().Build(); }},
    {"format under 14 bytes", [](const DeltaLevelTable&) { return WaveBuilder().Format(13).Data(Ramp(4)).Build(); }},
    {"format larger than the file",
     [](const DeltaLevelTable&) { return WaveBuilder().ChunkHeader("fmt ", 4000).Build(); }},
    {"data larger than the file",
     [](const DeltaLevelTable&) { return WaveBuilder().Format().ChunkHeader("data", 1000).Build(); }},
    {"data of 4 GB",
     [](const DeltaLevelTable&) { return WaveBuilder().Format().ChunkHeader("data", 0xFFFFFFFF).Build(); }},
    {"a chunk id without its size",
     [](const DeltaLevelTable&) {
         // The data before the format keeps the scan going into the truncated header.
         Bytes b = WaveBuilder().Data(Ramp(2)).Format().Build();
         // Adds a chunk id and one of the four bytes of its size.
         b.insert(b.end(), {'L', 'I', 'S', 'T', 1});
         return b;
     }},
    {"compressed data past the end",
     [](const DeltaLevelTable& t) { return Patched(BuildCompressedSoundFile(t, Ramp(4)), 8, 0xFF); }},
    {"more samples than the compressed data can hold",
     [](const DeltaLevelTable& t) { return Patched(BuildCompressedSoundFile(t, Ramp(4)), 14, 0x10); }},
};

class BadSoundFileTest : public SoundEngineTest, public ::testing::WithParamInterface<BadFile> {};

// The error carries the name as it was asked for, without the extension of the file that was
// opened.
TEST_P(BadSoundFileTest, IsAnErrorReadingTheSound) {
    files->Add("bad.wav", GetParam().make(*game->soundTable));
    EXPECT_EQ(FatalText([&] { game->FindOrCreateSoundRes("bad", true); }), "Error reading bad");
}

// GoogleTest accepts only letters, digits and underscores in these names, so the others are
// dropped: "not RIFF" becomes notRIFF. The texts must still differ after that.
INSTANTIATE_TEST_SUITE_P(Headers, BadSoundFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFile>& info) {
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

// RIFF chunks start at even positions, so a chunk of 3 or 19 bytes is followed by one pad byte
// that the reader has to skip. The last case has no format chunk and ends in an unknown chunk
// larger than the file; that ends the scan, and the data found before it still loads. Only format
// and data chunks of such a size are errors.
TEST_F(SoundFileTest, ChunksInAnyOrderAndOfAnySizeWithinTheFileLoad) {
    const Samples s = Ramp(5);
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"data before fmt", WaveBuilder().Data(s).Format().Build()},
        {"a long fmt", WaveBuilder().Format(40).Data(s).Build()},
        {"an odd chunk padded", WaveBuilder().Format().Chunk("LIST", Bytes(3, 7)).Data(s).Build()},
        {"an odd fmt padded", WaveBuilder().Format(19).Data(s).Build()},
        {"a chunk claiming too much", WaveBuilder().Data(s).ChunkHeader("junk", 0x7FFFFFFF).Build()},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case needs its own name, because a name used before would return the resource
        // already loaded.
        const std::string name = "case" + std::to_string(n++) + ".wav";
        files->Add(name, c.file);
        GSoundRes* res = game->GetSoundRes(game->FindOrCreateSoundRes(name.c_str(), true));
        ASSERT_EQ(res->Info().dataLength, 10u) << c.what;
        float seconds = 0;
        uint32_t start = 0, length = 0;
        std::unique_ptr<GStream> reader = res->OpenPlayStream({}, &seconds, &start, &length);
        EXPECT_EQ(ReadAll(*reader, start, length), s) << c.what;
    }
}

// The third argument places the file inside the archive, so the wave data starts at 1000 + 44 =
// 1044. The loop must run the non-resident pass first, since caching changes the same two
// resources for good.
TEST_F(SoundFileTest, AFileInsideAnArchiveIsReadFromItsOwnRegion) {
    const Samples wave = Ramp(50, 300);
    const Bytes packedFile = CompressedFile(Ramp(40, -200));
    // Compression loses precision, so the expected samples are the decoded ones and not the ramp.
    const Samples packed = Decoded(packedFile);
    files->Add("a.wav", WaveFile(wave), 1000);
    files->Add("b.cmp", packedFile, 777);
    for (bool resident : {false, true}) {
        GSoundRes* a = game->GetSoundRes(game->FindOrCreateSoundRes("a", true));
        GSoundRes* b = game->GetSoundRes(game->FindOrCreateSoundRes("b", true));
        if (resident) {
            game->CacheSoundRes(game->FindOrCreateSoundRes("a", false));
            game->CacheSoundRes(game->FindOrCreateSoundRes("b", false));
            EXPECT_TRUE(a->IsResident());
            EXPECT_EQ(a->Info().dataOffset, 44u) << "an offset in the resident bytes";
        } else {
            EXPECT_EQ(a->Info().dataOffset, 1044u) << "a position in the archive";
        }
        float seconds = 0;
        uint32_t start = 0, length = 0;
        std::unique_ptr<GStream> ra = a->OpenPlayStream({}, &seconds, &start, &length);
        // A resident wave plays through a stream that begins at its first sample, hence start 0
        // although the data offset is 44.
        EXPECT_EQ(start, resident ? 0u : 1044u);
        EXPECT_EQ(ReadAll(*ra, start, length), wave) << resident;
        std::unique_ptr<GStream> rb = b->OpenPlayStream({}, &seconds, &start, &length);
        // A compressed sound is read through its decoder, whose positions count decoded bytes, so
        // it starts at 0 in both passes.
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(ReadAll(*rb, 0, length), packed) << resident;
    }
}

TEST_F(SoundFileTest, PreloadLoadsTheDataOnceAndIgnoresABadHandle) {
    files->Add("p.wav", WaveFile(Ramp(100)));
    const ResourceHandle h = game->FindOrCreateSoundRes("p", false);
    GSoundRes* res = game->GetSoundRes(h);
    ASSERT_FALSE(res->IsLoaded());
    game->PreloadSoundRes(h);
    EXPECT_TRUE(res->IsLoaded());
    EXPECT_FLOAT_EQ(game->GetSoundResLength(h), res->GetLength());
    // Without this file and without a default, a second load would be fatal, so the next call
    // proves that none is tried.
    files->Remove("p.wav");
    game->PreloadSoundRes(h); // already loaded: the file is not asked again
    EXPECT_TRUE(res->IsLoaded());
    game->PreloadSoundRes(h + 1);
    game->PreloadSoundRes(0);
}

// The counter starts at 1 to show that MemoryUsage writes it. Once cached, the sum is the whole
// file, 44 header bytes and 200 of samples, plus the stream object, and it takes the place of
// sizeof(GSoundRes).
TEST_F(SoundFileTest, ResidentDataIsCountedAndDroppedByUnload) {
    files->Add("r.wav", WaveFile(Ramp(100)));
    const ResourceHandle h = game->FindOrCreateSoundRes("r", false);
    GSoundRes* res = game->GetSoundRes(h);
    uint32_t second = 1;
    EXPECT_EQ(res->MemoryUsage(second), sizeof(GSoundRes));
    EXPECT_EQ(second, 0u);
    game->CacheSoundRes(h);
    ASSERT_TRUE(res->IsResident());
    EXPECT_EQ(res->MemoryUsage(second), 44u + 200 + sizeof(GMemStream));
    game->UnloadAllSoundRes();
    EXPECT_FALSE(res->IsResident());
    EXPECT_FALSE(res->IsLoaded());
}

// The samples make 44100 bytes, and the factor, rounded to single precision, lies slightly below 1
// / 44100. The product is just under one second and becomes 1.0 only when narrowed to float.
TEST_F(SoundFileTest, LengthsAreTheByteCountTimesTheSinglePrecisionFactor) {
    files->Add("one.wav", WaveFile(Samples(22050)));
    const ResourceHandle h = game->FindOrCreateSoundRes("one", false);
    EXPECT_NEAR(game->GetSoundRes(h)->LengthSeconds(), 0.99999998, 1e-8);
    EXPECT_LT(game->GetSoundRes(h)->LengthSeconds(), 1.0);
    EXPECT_FLOAT_EQ(game->GetSoundResLength(h), 1.0f);
    EXPECT_TRUE(game->GetSoundRes(h)->IsLoaded()) << "the length loads the header";
}

// One more sample makes 88202 bytes, about 2.00005 s, and the echo is gone. The first number of
// the environment is the count of echoes and the last their distance in samples: 1 * 100 samples
// add 200 bytes. A count of 0 leaves even the short sound plain.
TEST_F(SoundFileTest, SoundsShorterThanTwoSecondsGetTheEcho) {
    files->Add("short.wav", WaveFile(Samples(44100, 1000))); // 88200 bytes: 1.99999996 s
    files->Add("long.wav", WaveFile(Samples(44101, 1000)));
    const SoundEnvironment echo{1, 4, 1, 100};
    struct Case {
        const char* name;
        SoundEnvironment env;
        uint32_t length;
    };
    const Case cases[] = {
        {"short", echo, 88200 + 200},
        {"long", echo, 88202},
        {"short", SoundEnvironment{0, 4, 1, 100}, 88200},
    };
    for (const Case& c : cases) {
        GSoundRes* res = game->GetSoundRes(game->FindOrCreateSoundRes(c.name, false));
        float seconds = 0;
        // Start is preset to 7 so that a value left unwritten would show. An echo stream begins at
        // 0, a plain wave file at its data after 44 bytes.
        uint32_t start = 7, length = 0;
        std::unique_ptr<GStream> reader = res->OpenPlayStream(c.env, &seconds, &start, &length);
        EXPECT_EQ(length, c.length) << c.name;
        EXPECT_EQ(start, c.length == 88200 + 200 ? 0u : 44u) << c.name;
        EXPECT_FLOAT_EQ(seconds, static_cast<float>(c.length) * GSoundRes::kSecondsPerByte) << c.name;
    }
}

// Two echoes, 4 samples apart, lengthen 8 samples to 16. If v were 4000, the groups of four would
// be 4000, then 4000 + 2000, then 2000 + 1000 when the sound itself is over, then 1000 from the
// second echo alone.
TEST_F(SoundFileTest, TheEchoOfACompressedSoundIsMadeFromItsDecodedSamples) {
    files->Add("c.cmp", CompressedFile(Samples(8, 4000)));
    GSoundRes* res = game->GetSoundRes(game->FindOrCreateSoundRes("c", false));
    float seconds = 0;
    uint32_t start = 0, length = 0;
    std::unique_ptr<GStream> reader = res->OpenPlayStream(SoundEnvironment{2, 4, 1, 4}, &seconds, &start, &length);
    const Samples got = ReadAll(*reader, 0, length);
    ASSERT_EQ(got.size(), 16u);
    // The encoder reaches 4000 within one level step; each echo is half the one before.
    const int16_t v = got[0];
    EXPECT_NEAR(v, 4000, 40);
    EXPECT_EQ(got[4], static_cast<int16_t>(v + (v >> 1)));
    EXPECT_EQ(got[8], static_cast<int16_t>((v >> 1) + (v >> 2)));
    EXPECT_EQ(got[12], static_cast<int16_t>(v >> 2));
}

} // namespace
