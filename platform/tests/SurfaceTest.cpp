/*
 * Checks surface creation, locking, fills, blits, colour keys, loss and attachment against small
 * images written out in the tests. A typical test makes surfaces through the fixture, writes
 * pixels with Set, runs one operation and compares the whole result from Get, so stray writes show
 * up too. Set and Get go through Lock, so the surface must be neither locked nor lost when they
 * are called. The fixture releases the surfaces it made before the driver object and resets the
 * headless state on both sides of a test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/headless.h"
#include "platform/surface.h"

namespace plat {
namespace {

// A driver object and memory surfaces whose pixels the tests set and read.
class Surfaces : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Reset();
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd), DD_OK);
        // DirectDraw wants a cooperative level set before it creates surfaces.
        ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    }
    void TearDown() override {
        for (DDSurface* s : made)
            s->Release();
        dd->Release();
        headless::Reset();
    }

    // The fixture owns the surface and releases it in TearDown. System memory is the default
    // because it survives LoseSurfaces; the loss test asks for video memory instead.
    DDSurface* Make(uint32_t w, uint32_t h, uint32_t memory = DDSCAPS_SYSTEMMEMORY) {
        SurfaceDesc d;
        d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        d.caps = DDSCAPS_OFFSCREENPLAIN | memory;
        d.width = w;
        d.height = h;
        DDSurface* s = nullptr;
        EXPECT_EQ(dd->CreateSurface(d, &s), DD_OK);
        made.push_back(s);
        return s;
    }
    // Rows of pixels, top to bottom.
    static void Set(DDSurface* s, const std::vector<std::vector<uint16_t>>& rows) {
        SurfaceDesc d;
        ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT), DD_OK);
        // The pitch is in bytes and pixels are 2 bytes wide, hence the halving. With a width of 3
        // and a pitch of 8, row 1 starts at index 4 and not 3. Pixels that the given rows do not
        // reach keep their old values.
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x)
                static_cast<uint16_t*>(d.pixels)[y * static_cast<size_t>(d.pitch) / 2 + x] = rows[y][x];
        s->Unlock(nullptr);
    }
    static std::vector<std::vector<uint16_t>> Get(DDSurface* s) {
        SurfaceDesc d;
        EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT), DD_OK);
        // The size comes from the locked description, and the copy leaves out the padding at the
        // end of each row, so results compare directly with literal rows.
        std::vector<std::vector<uint16_t>> rows(d.height, std::vector<uint16_t>(d.width));
        for (size_t y = 0; y < d.height; ++y)
            for (size_t x = 0; x < d.width; ++x)
                rows[y][x] = static_cast<uint16_t*>(d.pixels)[y * static_cast<size_t>(d.pitch) / 2 + x];
        s->Unlock(nullptr);
        return rows;
    }

    DirectDraw* dd = nullptr;
    std::vector<DDSurface*> made;
};

TEST_F(Surfaces, AMemorySurfaceIsRgb565WithAPaddedPitch) {
    DDSurface* s = Make(3, 2);
    SurfaceDesc d;
    ASSERT_EQ(s->GetSurfaceDesc(&d), DD_OK);
    EXPECT_EQ(d.width, 3u);
    EXPECT_EQ(d.height, 2u);
    // Three pixels take 6 bytes, which is not a multiple of 4, so the pitch has to be at least 8.
    EXPECT_GE(d.pitch, 6);
    EXPECT_EQ(d.pitch % 4, 0);
    EXPECT_EQ(d.format.redMask, 0xF800u);
    EXPECT_EQ(d.format.greenMask, 0x07E0u);
    EXPECT_EQ(d.format.blueMask, 0x001Fu);
    EXPECT_EQ(d.format.bitCount, 16u);
    // Nothing has been written yet, so this also checks that a new surface starts out zeroed.
    EXPECT_EQ(Get(s), (std::vector<std::vector<uint16_t>>{{0, 0, 0}, {0, 0, 0}}));
}

TEST_F(Surfaces, LockIsExclusiveAndUnlockMustPair) {
    DDSurface* s = Make(2, 2);
    DDSurface* other = Make(2, 2);
    SurfaceDesc d;
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT), DD_OK);
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT), DDERR_SURFACEBUSY);
    // A locked surface blocks a blit on either side, as the destination here and as the source in
    // the next call.
    EXPECT_EQ(s->Blt(nullptr, other, nullptr, DDBLT_WAIT), DDERR_SURFACEBUSY);
    EXPECT_EQ(other->Blt(nullptr, s, nullptr, DDBLT_WAIT), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    // Both the refused lock and the refused blits left the lock count alone: one Unlock frees the
    // surface and the next finds nothing to release.
    EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
    // Right and bottom are exclusive, so a right edge of 3 is one column past a surface 2 wide.
    Rect outside{1, 1, 3, 2};
    EXPECT_EQ(s->Lock(&outside, &d, DDLOCK_WAIT), DDERR_INVALIDRECT);
}

TEST_F(Surfaces, ColourFillCoversTheRectangleOnly) {
    DDSurface* s = Make(3, 2);
    // Columns 1 and 2 of row 0, since the right and bottom edges are not included.
    Rect r{1, 0, 3, 1};
    ASSERT_EQ(s->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, 0xF800), DD_OK);
    EXPECT_EQ(Get(s), (std::vector<std::vector<uint16_t>>{{0, 0xF800, 0xF800}, {0, 0, 0}}));
    // A null rectangle means the whole surface.
    ASSERT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, 7), DD_OK);
    EXPECT_EQ(Get(s), (std::vector<std::vector<uint16_t>>{{7, 7, 7}, {7, 7, 7}}));
}

TEST_F(Surfaces, BlitCopiesAndRefusesRectanglesOutsideEitherSurface) {
    DDSurface* src = Make(2, 2);
    DDSurface* dst = Make(3, 3);
    Set(src, {{1, 2}, {3, 4}});
    // The rectangle is 2 by 2 like the source, so this is a plain copy without scaling.
    Rect d{1, 1, 3, 3};
    ASSERT_EQ(dst->Blt(&d, src, nullptr, DDBLT_WAIT), DD_OK);
    EXPECT_EQ(Get(dst), (std::vector<std::vector<uint16_t>>{{0, 0, 0}, {0, 1, 2}, {0, 3, 4}}));

    // Each rectangle breaks one rule: past reaches 4 on a destination 3 wide, srcPast reaches 3 on
    // a source 2 wide, and empty has no width.
    Rect past{2, 2, 4, 4}, srcPast{1, 1, 3, 3}, empty{1, 1, 1, 2};
    EXPECT_EQ(dst->Blt(&past, src, nullptr, DDBLT_WAIT), DDERR_INVALIDRECT);
    EXPECT_EQ(dst->Blt(nullptr, src, &srcPast, DDBLT_WAIT), DDERR_INVALIDRECT);
    EXPECT_EQ(dst->Blt(&empty, src, nullptr, DDBLT_WAIT), DDERR_INVALIDRECT);
    // BltFast takes a position and uses the source's size, so 2 + 2 = 4 runs past the edge at 3.
    // The blit is refused and not clipped.
    EXPECT_EQ(dst->BltFast(2, 2, src, nullptr, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
    ASSERT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT), DD_OK);
    EXPECT_EQ(Get(dst)[0], (std::vector<uint16_t>{1, 2, 0}));
}

TEST_F(Surfaces, SourceColourKeySkipsKeyedPixelsOnlyWhenAsked) {
    const uint16_t magenta = 0xF81F; // 0xF800F8 on a 565 display
    DDSurface* src = Make(2, 1);
    DDSurface* dst = Make(2, 1);
    Set(src, {{magenta, 5}});
    // The key is an inclusive range; equal ends make it a single colour.
    ColorKey key{magenta, magenta};
    ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    Set(dst, {{9, 9}});
    ASSERT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_WAIT | DDBLT_KEYSRC), DD_OK);
    // The keyed pixel leaves the 9 below it alone, and the 5 is copied.
    EXPECT_EQ(Get(dst)[0], (std::vector<uint16_t>{9, 5}));
    ASSERT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_SRCCOLORKEY), DD_OK);
    EXPECT_EQ(Get(dst)[0], (std::vector<uint16_t>{9, 5}));
    // The key is still set on the source, but without the flag the magenta pixel is copied like
    // the others.
    ASSERT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_WAIT), DD_OK);
    EXPECT_EQ(Get(dst)[0], (std::vector<uint16_t>{magenta, 5}));

    ColorKey out;
    ASSERT_EQ(src->GetColorKey(DDCKEY_SRCBLT, &out), DD_OK);
    EXPECT_EQ(out.low, magenta);
    // A null key removes the stored one, so reading it back then reports DDERR_NOCOLORKEY.
    ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, nullptr), DD_OK);
    EXPECT_EQ(src->GetColorKey(DDCKEY_SRCBLT, &out), DDERR_NOCOLORKEY);
}

TEST_F(Surfaces, AFillOfSeveralRowsLeavesTheColumnsBesideIt) {
    DDSurface* s = Make(4, 3);
    // Columns 1 and 2 of rows 1 and 2. A fill that ran on past the end of a row would show in
    // column 3 or in column 0 of the next row.
    Rect r{1, 1, 3, 3};
    ASSERT_EQ(s->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL, 0x1234), DD_OK);
    EXPECT_EQ(Get(s),
              (std::vector<std::vector<uint16_t>>{{0, 0, 0, 0}, {0, 0x1234, 0x1234, 0}, {0, 0x1234, 0x1234, 0}}));
}

// The word-at-a-time keyed copy against the plain rule, pixel by pixel: every
// alignment of source and destination, row lengths that leave a tail, keys in
// every lane, a key range and a key whose lanes differ only in the top bit.
TEST_F(Surfaces, AnUnscaledKeyedBlitSkipsExactlyTheKeyedPixelsAtAnyAlignment) {
    struct Case {
        uint32_t low, high;
    };
    // The range 0x0010 to 0x0013 also keys the 0x0011 mixed into the source. In {5, 4} the low end
    // is above the high end, so no value lies inside it and each pixel must be copied.
    const Case keys[] = {{0xF81F, 0xF81F}, {0x0000, 0x0000}, {0x8000, 0x8000}, {0x0010, 0x0013}, {5, 4}};
    // The furthest source column used is 3 + 9 = 12, so 13 columns leave at least one unused at
    // the right to catch an overrun.
    constexpr int kW = 13, kH = 2;
    for (const Case& key : keys) {
        for (int sx = 0; sx < 4; ++sx) {
            for (int width = 1; width <= 9; ++width) {
                // Each round adds two new surfaces to the fixture's list, and they stay alive
                // until TearDown: 5 keys * 4 offsets * 9 widths * 2 = 360.
                DDSurface* src = Make(kW, kH);
                DDSurface* dst = Make(kW, kH);
                std::vector<std::vector<uint16_t>> in(kH, std::vector<uint16_t>(kW)), out = in;
                for (int y = 0; y < kH; ++y)
                    for (int x = 0; x < kW; ++x) {
                        // Keys, near-keys (one bit off, high bit off) and plain colours mixed.
                        const uint16_t near[] = {static_cast<uint16_t>(key.low), static_cast<uint16_t>(key.low ^ 1),
                                                 static_cast<uint16_t>(key.low ^ 0x8000), 0x0011, 0x7BEF};
                        // 3 and 5 share no factor, so five neighbouring pixels take all five
                        // values. Row 0 picks entries 0, 3, 1, 4, 2, and row 1 is shifted by one
                        // entry, so the keyed pixels fall in other columns there.
                        in[y][x] = near[(x * 3 + y) % 5];
                        // The background runs from 100 to 125 without a repeat, so a pixel moved
                        // or overwritten by mistake can be told from its neighbours.
                        out[y][x] = static_cast<uint16_t>(100 + x + y * kW);
                    }
                Set(src, in);
                Set(dst, out);
                ColorKey k{key.low, key.high};
                ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &k), DD_OK);
                // The offsets 0, 1, 2, 3 map to 1, 2, 0, 1, so source and destination never start
                // at the same column and cannot share an alignment.
                const int dx = (sx + 1) % 3;
                Rect from{sx, 0, sx + width, kH}, to{dx, 0, dx + width, kH};
                ASSERT_EQ(dst->Blt(&to, src, &from, DDBLT_KEYSRC), DD_OK);
                // Applies the plain rule to the expected image: a pixel from low to high inclusive
                // leaves the background, and another value replaces it.
                for (int y = 0; y < kH; ++y)
                    for (int x = 0; x < width; ++x) {
                        const uint16_t v = in[y][sx + x];
                        if (v < key.low || v > key.high) out[y][dx + x] = v;
                    }
                // The whole image is compared, so writes to the left or right of the target
                // rectangle fail as well.
                EXPECT_EQ(Get(dst), out) << "key " << key.low << "-" << key.high << " from " << sx << " width "
                                         << width;
            }
        }
    }
}

TEST_F(Surfaces, StretchBlitTakesTheNearestSourcePixel) {
    DDSurface* small = Make(2, 2);
    DDSurface* big = Make(4, 4);
    Set(small, {{1, 2}, {3, 4}});
    ASSERT_EQ(big->Blt(nullptr, small, nullptr, DDBLT_WAIT), DD_OK);
    // Doubling the size repeats each source pixel in a 2 by 2 block, with no blending between
    // neighbours.
    EXPECT_EQ(Get(big), (std::vector<std::vector<uint16_t>>{{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}}));

    Set(big, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}});
    ASSERT_EQ(small->Blt(nullptr, big, nullptr, DDBLT_WAIT), DD_OK);
    // Halving takes columns 0 and 2 of rows 0 and 2, which hold 1, 3, 9 and 11. Nothing is
    // averaged.
    EXPECT_EQ(Get(small), (std::vector<std::vector<uint16_t>>{{1, 3}, {9, 11}}));
}

TEST_F(Surfaces, ABlitWithinOneSurfaceReadsTheOldPixels) {
    DDSurface* s = Make(4, 1);
    Set(s, {{1, 2, 3, 4}});
    // The rectangles overlap, with the destination one column to the right. Copying in place from
    // left to right would read pixels it had just written and give {1, 1, 1, 1}.
    Rect src{0, 0, 3, 1}, dst{1, 0, 4, 1};
    ASSERT_EQ(s->Blt(&dst, s, &src, DDBLT_WAIT), DD_OK);
    EXPECT_EQ(Get(s)[0], (std::vector<uint16_t>{1, 1, 2, 3}));
}

TEST_F(Surfaces, ALostSurfaceRefusesWorkUntilRestoredAndComesBackBlank) {
    DDSurface* a = Make(2, 1, DDSCAPS_VIDEOMEMORY);
    DDSurface* b = Make(2, 1, DDSCAPS_VIDEOMEMORY);
    DDSurface* system = Make(2, 1);
    Set(a, {{1, 2}});
    Set(system, {{3, 4}});
    headless::LoseSurfaces();
    // Only the two video memory surfaces count as lost.
    EXPECT_EQ(headless::LostSurfaceCount(), 2);
    EXPECT_EQ(Get(system)[0], (std::vector<uint16_t>{3, 4})); // system memory stays
    SurfaceDesc d;
    EXPECT_EQ(a->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(a->Lock(nullptr, &d, DDLOCK_WAIT), DDERR_SURFACELOST);
    EXPECT_EQ(a->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, 1), DDERR_SURFACELOST);
    // Both surfaces are lost here, so the refusal does not show which side was checked first.
    EXPECT_EQ(b->Blt(nullptr, a, nullptr, 0), DDERR_SURFACELOST);
    ASSERT_EQ(a->Restore(), DD_OK);
    EXPECT_EQ(a->IsLost(), DD_OK);
    // Restore brings the memory back but not the picture: the {1, 2} set before the loss is gone
    // and has to be drawn again.
    EXPECT_EQ(Get(a)[0], (std::vector<uint16_t>{0, 0}));
    // Restoring one surface leaves the others lost; RestoreAllSurfaces below deals with the rest.
    EXPECT_EQ(b->IsLost(), DDERR_SURFACELOST);
    ASSERT_EQ(dd->RestoreAllSurfaces(), DD_OK);
    EXPECT_EQ(headless::LostSurfaceCount(), 0);
}

TEST_F(Surfaces, CreationChecksSizesAndPixelFormats) {
    struct Case {
        const char* what;
        uint32_t caps, w, h;
        bool withFormat;
        PixelFormat format;
        DDResult expected;
    };
    // The fields run flags, bit count, then the red, green, blue and alpha masks.
    PixelFormat argb4444{DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x0F00, 0x00F0, 0x000F, 0xF000};
    PixelFormat rgb32{DDPF_RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0};
    // The depth mask sits in the green mask's place, as in DirectDraw's own structure, where the
    // two share storage.
    PixelFormat z16{DDPF_ZBUFFER, 16, 0, 0xFFFF, 0, 0};
    const Case cases[] = {
        {"4444 texture", DDSCAPS_TEXTURE, 8, 8, true, argb4444, DD_OK},
        {"32-bit", DDSCAPS_TEXTURE, 8, 8, true, rgb32, DDERR_INVALIDPIXELFORMAT},
        {"z-buffer", DDSCAPS_ZBUFFER, 8, 8, true, z16, DD_OK},
        {"z-buffer without format", DDSCAPS_ZBUFFER, 8, 8, false, {}, DDERR_INVALIDPIXELFORMAT},
        {"zero width", DDSCAPS_OFFSCREENPLAIN, 0, 8, false, {}, DDERR_INVALIDPARAMS},
        {"too tall", DDSCAPS_OFFSCREENPLAIN, 8, 20000, false, {}, DDERR_INVALIDPARAMS},
    };
    for (const Case& c : cases) {
        SurfaceDesc d;
        // The format is copied into the description for each case, but it counts only when
        // DDSD_PIXELFORMAT is set. That flag separates the accepted z-buffer from the refused one.
        d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | (c.withFormat ? DDSD_PIXELFORMAT : 0);
        d.caps = c.caps;
        d.width = c.w;
        d.height = c.h;
        d.format = c.format;
        DDSurface* s = nullptr;
        EXPECT_EQ(dd->CreateSurface(d, &s), c.expected) << c.what;
        // A refused create must leave the pointer null, so there is no format to read back and
        // nothing to release.
        if (!s) continue;
        PixelFormat f;
        s->GetPixelFormat(&f);
        EXPECT_EQ(f.redMask, c.format.redMask) << c.what;
        EXPECT_EQ(f.alphaMask, c.format.alphaMask) << c.what;
        // These surfaces come from CreateSurface directly and are not in the fixture's list, so
        // the test releases them itself.
        s->Release();
    }
}

TEST_F(Surfaces, TheZBufferAttachesToItsSurface) {
    DDSurface* back = Make(4, 4);
    SurfaceDesc d;
    d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.caps = DDSCAPS_ZBUFFER;
    d.width = d.height = 4;
    d.format = PixelFormat{DDPF_ZBUFFER, 16, 0, 0xFFFF, 0, 0};
    DDSurface* z = nullptr;
    ASSERT_EQ(dd->CreateSurface(d, &z), DD_OK);
    EXPECT_EQ(back->AddAttachedSurface(z), DD_OK);
    // Attaching took a reference of its own, so the one from CreateSurface can go. z stays valid
    // for the comparison below because the back surface holds it.
    z->Release(); // the back buffer keeps it
    DDSurface* found = nullptr;
    ASSERT_EQ(back->GetAttachedSurface(DDSCAPS_ZBUFFER, &found), DD_OK);
    EXPECT_EQ(found, z);
    // GetAttachedSurface hands out a new reference, which the caller has to release.
    found->Release();
    // An attached z-buffer does not match a request for other caps.
    EXPECT_EQ(back->GetAttachedSurface(DDSCAPS_BACKBUFFER, &found), DDERR_NOTFOUND);
}

} // namespace
} // namespace plat
