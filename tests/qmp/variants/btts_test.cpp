// BTTS: the bad-block record (pages 0..2) and the status page (page 3) of
// logical block 0 per socket, with their CRC and BCH parity, and the generic
// program range with block 0 always in it.
#include <cstring>
#include <string>
#include <vector>

#include "QmpVarFixture.h"
#include "qmp/BBMgr_MPF_BTTS.h"

using qv::Part;

namespace {

class Btts : public qv::QmpScheme {};
class BttsJob : public qv::QmpJob {};

// The CRC as defined, one bit at a time: register preset 0x4F4E, bits most
// significant first, feedback = register bit 15 XOR data bit, shift left,
// XOR 0x8005 on feedback.
uint16_t CrcRegister(const uint8_t* d, size_t n) {
    uint16_t reg = 0x4F4E;
    for (size_t i = 0; i < n; ++i)
        for (int b = 7; b >= 0; --b) {
            const bool fb = ((reg >> 15) & 1) != (((d[i] >> b) & 1) != 0);
            reg = uint16_t(reg << 1);
            if (fb) reg ^= 0x8005;
        }
    return reg;
}

// The BCH parity as defined, one bit at a time: the remainder of m(x) x^104
// divided by the generator x^104 + (15 F9 14 E0 7B 0C 13 87 41 C5 C4 FB 23),
// message bytes bit 7 first, parity most significant coefficient first.
std::vector<uint8_t> BchParity(const uint8_t* d, size_t n) {
    static const uint8_t g[13] = {0x15, 0xF9, 0x14, 0xE0, 0x7B, 0x0C, 0x13, 0x87, 0x41, 0xC5, 0xC4, 0xFB, 0x23};
    std::vector<uint8_t> r(13, 0);
    for (size_t i = 0; i < n; ++i)
        for (int b = 7; b >= 0; --b) {
            const bool fb = ((r[0] >> 7) & 1) != (((d[i] >> b) & 1) != 0);
            for (int k = 0; k < 13; ++k) r[k] = uint8_t((r[k] << 1) | (k < 12 ? r[k + 1] >> 7 : 0));
            if (fb)
                for (int k = 0; k < 13; ++k) r[k] ^= g[k];
        }
    return r;
}

const char kFfParity[] = "10 AE D1 F6 12 6C 65 3D 68 86 1A DB 4A";

// The spare area as the format defines it: 0xFF but the four parity fields.
void ExpectSpare(const std::vector<uint8_t>& page) {
    ASSERT_EQ(qv::kPage, page.size());
    const uint8_t* spare = page.data() + qv::kMain;
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(qv::Hex(BchParity(page.data() + 512 * i, 512).data(), 13), qv::Hex(spare + 4 + 14 * i, 13)) << i;
    for (uint32_t b : {0u, 1u, 2u, 3u, 17u, 31u, 45u, 59u, 60u, 61u, 62u, 63u}) EXPECT_EQ(0xFF, spare[b]) << b;
}

}  // namespace

TEST_F(Btts, CrcAndParityKnownAnswers) {
    EXPECT_EQ(0x6B11u, CrcRegister(reinterpret_cast<const uint8_t*>("abc"), 3));
    // CalcCRC hands the register out byte-exchanged.
    EXPECT_EQ(0x116Bu, BBMgr_MPF_BTTS::CalcCRC(reinterpret_cast<const unsigned char*>("abc"), 3));
    EXPECT_EQ(0x4E4Fu, BBMgr_MPF_BTTS::CalcCRC(nullptr, 0));
    const std::vector<uint8_t> ff(512, 0xFF);
    EXPECT_EQ(kFfParity, qv::Hex(BchParity(ff.data(), 512).data(), 13));
    uint8_t p[13];
    BBMgr_MPF_BTTS::Compute512_ECC_TYPE_18(ff.data(), p);
    EXPECT_EQ(kFfParity, qv::Hex(p, 13));
}

TEST_F(BttsJob, RecordsOfEverySocketInBlockZero) {
    qv::Job job;
    job.scheme = 0xED;
    job.attribute = true;
    job.parts = {{0, 19, 10, 7}};
    job.imageBlocks = 10;
    // Socket index 2: bad blocks 16 (in the partition's reserve) and 291.
    job.sockets = "[[socket]]\nindex = 2\nbad_blocks = [16, 291]\n";
    std::vector<uint8_t> pages[4][6];
    auto r = Run(job, {}, [&](const sim::Programmer& p) {
        for (int s = 0; s < 4; ++s)
            for (uint32_t pg = 0; pg < 6; ++pg) pages[s][pg] = p.ReadPage(s, 0, pg);
    });
    ASSERT_TRUE(r.passed()) << Describe(r);
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const auto& rec = pages[s][0];
        const auto& stat = pages[s][3];
        const size_t c = s == 2 ? 2 : 0;
        if (s == 2) {
            EXPECT_EQ("BA DD B1 0C 00 02 00 10 01 23 C2 A8", qv::Hex(rec, 0, 12));
            EXPECT_EQ("00 02", qv::Hex(stat, 4, 2));
            EXPECT_EQ("44 A9", qv::Hex(stat, 2020, 2));
        } else {
            EXPECT_EQ("BA DD B1 0C 00 00 34 F7", qv::Hex(rec, 0, 8));
            EXPECT_EQ("00 00", qv::Hex(stat, 4, 2));
            EXPECT_EQ("B8 1F", qv::Hex(stat, 2020, 2));
        }
        // The CRC as the format defines it, low byte first.
        const uint16_t reg = CrcRegister(rec.data(), 6 + 2 * c);
        EXPECT_EQ(uint8_t(reg), rec[6 + 2 * c]);
        EXPECT_EQ(uint8_t(reg >> 8), rec[7 + 2 * c]);
        for (size_t i = 8 + 2 * c; i < qv::kMain; ++i) ASSERT_EQ(0xFF, rec[i]) << i;
        // Pages 0, 1 and 2 are the same record.
        EXPECT_EQ(rec, pages[s][1]);
        EXPECT_EQ(rec, pages[s][2]);
        ExpectSpare(rec);
        // Sectors 1..3 of a short record are erased: the parity of 512 x FF.
        EXPECT_EQ(kFfParity, qv::Hex(rec, qv::kMain + 18, 13));

        EXPECT_EQ("53 54 41 54", qv::Hex(stat, 0, 4));
        EXPECT_EQ("00 01 00 01 00 00 00 00 00 00", qv::Hex(stat, 6, 10));
        for (size_t i = 16; i < 1266; ++i) ASSERT_EQ(0xFF, stat[i]) << i;
        EXPECT_EQ("00 00 00 00", qv::Hex(stat, 1266, 4));
        for (size_t i = 1270; i < 2020; ++i) ASSERT_EQ(0xFF, stat[i]) << i;
        const uint16_t sreg = CrcRegister(stat.data(), 2020);
        EXPECT_EQ(uint8_t(sreg), stat[2020]);
        EXPECT_EQ(uint8_t(sreg >> 8), stat[2021]);
        for (size_t i = 2022; i < qv::kMain; ++i) ASSERT_EQ(0xFF, stat[i]) << i;
        ExpectSpare(stat);
        // Pages 4 on come from the image.
        EXPECT_EQ(qv::PageCopy(prepared_.image, 0, 4), pages[s][4]);
        EXPECT_EQ(qv::PageCopy(prepared_.image, 0, 5), pages[s][5]);
    }
    // Two sockets' status pages differ only in count, CRC and parity.
    std::vector<uint8_t> a = pages[0][3], b = pages[2][3];
    for (size_t i : {4, 5, 2020, 2021}) a[i] = b[i] = 0;
    std::fill(a.begin() + qv::kMain, a.end(), 0);
    std::fill(b.begin() + qv::kMain, b.end(), 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(pages[0][3], pages[1][3]);
}

TEST_F(BttsJob, BlockZeroStaysInTheRangeAndCarriesTheRecords) {
    // Partitions 1 and 3 used, 2 not; neither covers block 0.  Only their
    // image blocks and block 0 are programmed.
    qv::Job job;
    job.scheme = 0xED;
    job.attribute = true;
    job.parts = {{5, 9, 3}, {}, {12, 15, 2}};
    job.imageBlocks = 14;
    job.sockets = "[[socket]]\nindex = 1\nbad_blocks = [6]\n";
    std::vector<uint8_t> p0, p4, p12;
    std::vector<std::vector<uint8_t>> blocks[4];
    auto r = Run(job, {}, [&](const sim::Programmer& p) {
        p0 = p.ReadPage(3, 0, 0);
        p4 = p.ReadPage(3, 0, 4);
        for (int s = 0; s < 4; ++s)
            for (uint32_t b = 0; b < 16; ++b) blocks[s].push_back(p.ReadPage(s, b, 63));
    });
    ASSERT_TRUE(r.passed()) << Describe(r);
    EXPECT_EQ("BA DD B1 0C 00 00 34 F7", qv::Hex(p0, 0, 8));
    EXPECT_EQ(qv::PageCopy(prepared_.image, 0, 4), p4);
    const std::vector<uint8_t> erased(qv::kPage, 0xFF);
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        for (uint32_t b = 0; b < 16; ++b) {
            // Socket index 1: logical 6, 7 on blocks 7, 8.
            uint32_t logical = b;
            if (s == 1 && (b == 7 || b == 8)) logical = b - 1;
            const bool image = b == 0 || (logical >= 5 && logical < 8 && !(s == 1 && b == 6)) || b == 12 || b == 13;
            EXPECT_EQ(image ? qv::PageCopy(prepared_.image, logical, 63) : erased, blocks[s][b]) << b;
        }
    }
}

TEST_F(BttsJob, SettingsAndWorkBufferChecks) {
    struct Case {
        const char* what;
        std::vector<Part> parts;
        bool attribute;
        std::string host;
        uint32_t code;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"attribute missing", {{0, 19, 10}}, false, "", 553, "Missing parameter: QMP Partition 1 Attribute"},
        {"work buffer one byte short", {{0, 19, 10}}, true, "work_buffer_bytes = 16895\n", 545,
         "Work Space not large enough, check Database !!!"},
        {"work buffer exactly large enough", {{0, 19, 10}}, true, "work_buffer_bytes = 16896\n", 0, ""},
        {"start beyond the device", {{2049, 2047, 1}}, true, "", 553, "Partition Start Address is invalid value."},
        {"length beyond the device", {{2000, 2047, 100}}, true, "", 553, "Partition Length is invalid value."},
        {"end beyond the device", {{0, 2048, 10}}, true, "", 553, "Partition End Address exceeds device size."},
        {"start plus length at the device end", {{2000, 2047, 48}}, true, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qv::Job job;
        job.scheme = 0xED;
        job.attribute = c.attribute;
        job.parts = c.parts;
        job.host = c.host;
        job.ops = {"powerup", "powerdown"};
        auto r = Run(job);
        const auto* init = Find(r, "initialize");
        ASSERT_NE(init, nullptr);
        if (c.code == 0) {
            EXPECT_TRUE(r.passed()) << Describe(r);
            continue;
        }
        ASSERT_TRUE(init->exception.has_value()) << Describe(r);
        EXPECT_EQ(c.code, init->exception->code);
        EXPECT_EQ(c.text, init->exception->text);
        EXPECT_EQ("BBMgr_Skip_MPF_BTSS", init->exception->file);
    }
}

TEST_F(Btts, AttributesAreKept) {
    auto* m = static_cast<BBMgr_MPF_BTTS*>(Build(0xED, {{0, 9, 5, 0x11}, {10, 19, 5, 0x22}}, ::Geometry(), "QMP", true));
    m->Initialize();
    EXPECT_EQ(0x11u, m->Attribute(0));
    EXPECT_EQ(0x22u, m->Attribute(1));
}

TEST_F(Btts, RecordsAreBuiltEvenWhenNoSocketIsLeft) {
    BadBlockMgr* m = Build(0xED, {{0, 19, 10}}, ::Geometry(), "QMP", true);
    m->Initialize();
    const std::vector<u32> bad[4] = {{0}, {0}, {0}, {0, 7}};
    EXPECT_TRUE(PowerUp(m, bad));
    const u8* rec = static_cast<BBMgr_MPF_BTTS*>(m)->RecordPage(3);
    EXPECT_EQ("BA DD B1 0C 00 02 00 00 00 07", qv::Hex(rec, 10));
}

TEST_F(Btts, ARecordHoldsAtMost1020BadBlocks) {
    // With an allowance above what the main area holds, a socket with more
    // bad blocks fails the allowance check instead of overrunning its record.
    ::Geometry g;
    g.badMax = 1500;
    BadBlockMgr* m = Build(0xED, {{0, 2047, 10}}, g, "QMP", true);
    m->Initialize();
    std::vector<u32> many;
    for (u32 b = 1; b <= 1021; ++b) many.push_back(b);
    const std::vector<u32> bad[4] = {many, {}, {}, {}};
    PowerUp(m, bad);
    const auto& log = host_->eventLog();
    EXPECT_TRUE(std::find_if(log.begin(), log.end(), [](const std::string& l) {
                    return l.find("To many bad blocks on Skt4") != std::string::npos;
                }) != log.end());
    const u8* rec = static_cast<BBMgr_MPF_BTTS*>(m)->RecordPage(0);
    EXPECT_EQ("03 FC", qv::Hex(rec + 4, 2));               // 1020 listed
    EXPECT_EQ("03 FC", qv::Hex(rec + 6 + 2 * 1019, 2));   // the last one, block 1020
    const uint16_t reg = CrcRegister(rec, 6 + 2 * 1020);
    EXPECT_EQ(uint8_t(reg), rec[2046]);
    EXPECT_EQ(uint8_t(reg >> 8), rec[2047]);
    EXPECT_EQ(0xFF, rec[2048]);  // the spare area starts with erased bytes
}

TEST_F(Btts, PagesOtherThanTheRecordLayoutAreRefused) {
    ::Geometry g;
    g.pageWords = 512;
    g.spareWords = 16;
    BadBlockMgr* m = Build(0xED, {{0, 19, 10}}, g, "QMP", true);
    std::string text;
    EXPECT_EQ(553u, AbortCode([&] { m->Initialize(); }, &text));
    EXPECT_NE(std::string::npos, text.find("2048 main and 59 spare bytes")) << text;
}
