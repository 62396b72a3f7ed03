#include "QmpPartition.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "os/ose.h"
#include "SpecialBBmark.h"

// ---------------------------------------------------------------------------
// QmpBadList

u32 QmpBadList::CountIn(u32 lo, u32 hi) const {
    u32 k = 0;
    for (u32 i = 0; i < m_count; ++i) {
        const u32 b = At(i);
        if (b >= lo && b <= hi) ++k;
    }
    return k;
}

bool QmpBadList::Contains(u32 block) const {
    for (u32 i = 0; i < m_count; ++i)
        if (At(i) == block) return true;
    return false;
}

// ---------------------------------------------------------------------------
// QmpPartition: storage and errors

QmpPartition::~QmpPartition() {
    FreeMaps();
    FreeArrays();
}

void QmpPartition::Bind(FlashProgAPI* api, u32 devBlocks, const char* file) {
    m_api = api;
    m_devBlocks = devBlocks;
    if (file) m_file = file;
}

void QmpPartition::Fail(u32 code, u16 line, const char* text) const {
    FlashProgAPI* api = m_api ? m_api : LM_Phapi::Api();
    if (api) api->ExceptionThrow(code, line, m_file, text);
    ExcErrorMsg(code, line, m_file, text);
}

void QmpPartition::FailF(u32 code, u16 line, const char* fmt, ...) const {
    char text[200];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    Fail(code, line, text);
}

void QmpPartition::FreeArrays() {
    delete[] m_dwPartitionStartBlock;
    delete[] m_dwPartitionEndBlock;
    delete[] m_dwPartitionLength;
    delete[] m_dwPartitionSize;
    delete[] m_dwPartitionAttribute;
    delete[] m_dwPartitionGap;
    m_dwPartitionStartBlock = m_dwPartitionEndBlock = m_dwPartitionLength = nullptr;
    m_dwPartitionSize = m_dwPartitionAttribute = m_dwPartitionGap = nullptr;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        delete[] m_dwPartitionBadBlks[s];
        m_dwPartitionBadBlks[s] = nullptr;
    }
    m_count = 0;
}

void QmpPartition::SetCount(u32 n) {
    if (n == 0) Fail(553, __LINE__, "Image Error: Number of Partitions set to 0.");
    // A count no device could hold is a setting error, not an allocation.
    if (m_devBlocks && n > m_devBlocks)
        FailF(553, __LINE__, "Number of partitions %u exceeds the %u device blocks.", unsigned(n),
              unsigned(m_devBlocks));
    FreeArrays();
    bool ok = true;
    auto make = [&ok, n](u32*& p, u32 fill) {
        p = new (std::nothrow) u32[n];
        if (!p) {
            ok = false;
            return;
        }
        for (u32 j = 0; j < n; ++j) p[j] = fill;
    };
    make(m_dwPartitionStartBlock, kUnused);
    make(m_dwPartitionEndBlock, kUnused);
    make(m_dwPartitionLength, 0);
    make(m_dwPartitionSize, 0);
    make(m_dwPartitionAttribute, 0);
    make(m_dwPartitionGap, 0);
    for (u32 s = 0; s < kMaxSockets; ++s) make(m_dwPartitionBadBlks[s], 0);
    if (!ok) {
        FreeArrays();
        Fail(553, __LINE__, "Not enough memory for the partition tables");
    }
    m_count = n;
}

// ---------------------------------------------------------------------------
// settings and checks

void QmpPartition::ReadSettings(BadBlockMgr& mgr, u32 n, const QmpSettingNames& names) {
    SetCount(n);
    char name[80];
    auto read = [&](const char* fmt, u32 number, u32& value) {
        std::snprintf(name, sizeof name, fmt, int(number));
        if (names.mandatory) {
            mgr.SFValueGetPrivate(name, &value, __LINE__, m_file);
        } else if (m_api) {
            m_api->SFValueGet(name, &value);
        }
    };
    for (u32 j = 0; j < n; ++j) {
        const u32 number = j + names.firstNumber;
        read(names.start, number, m_dwPartitionStartBlock[j]);
        read(names.end, number, m_dwPartitionEndBlock[j]);
        read(names.length, number, m_dwPartitionLength[j]);
        if (names.attribute) read(names.attribute, number, m_dwPartitionAttribute[j]);
        m_dwPartitionSize[j] = m_dwPartitionEndBlock[j] - m_dwPartitionStartBlock[j] + 1u;
        if (m_dwPartitionEndBlock[j] != kUnused && m_dwPartitionEndBlock[j] >= m_devBlocks)
            Fail(553, __LINE__, "Partition End Address exceeds device size.");
    }
}

int QmpPartition::PrevUsed(u32 j) const {
    for (u32 k = j < m_count ? j : m_count; k-- > 0;)
        if (IsPartitionUsed(k)) return int(k);
    return -1;
}

int QmpPartition::LastUsed() const { return PrevUsed(m_count); }

void QmpPartition::CheckModel(bool ascending, bool requireOne, u32 dataOffset) const {
    if (requireOne && LastUsed() < 0) Fail(553, __LINE__, "No partition is used: every Start is -1.");
    for (u32 j = 0; j < m_count; ++j) {
        if (!IsPartitionUsed(j)) continue;
        const u32 s = m_dwPartitionStartBlock[j], e = m_dwPartitionEndBlock[j];
        const u32 len = m_dwPartitionLength[j];
        // An End of -1 passes the settings check, but a used partition must
        // end inside the device: its map would run past the map's storage.
        if (e >= m_devBlocks) Fail(553, __LINE__, "Partition End Address exceeds device size.");
        if (s > e)
            FailF(553, __LINE__, "Partition %u: Start %u lies beyond End %u.", unsigned(j), unsigned(s), unsigned(e));
        // Image blocks past End would have no block to go to.
        if (len > m_dwPartitionSize[j] || (len && u64(len) + dataOffset > m_dwPartitionSize[j]))
            FailF(553, __LINE__, "Partition %u: Length %u and data offset %u exceed the partition size %u.",
                  unsigned(j), unsigned(len), unsigned(dataOffset), unsigned(m_dwPartitionSize[j]));
        if (ascending) {
            const int p = PrevUsed(j);
            if (p >= 0 && u64(s) < u64(m_dwPartitionStartBlock[p]) + dataOffset + m_dwPartitionLength[p])
                FailF(553, __LINE__, "Partition %u starts inside the image blocks of partition %d.", unsigned(j), p);
        }
    }
    for (u32 j = 0; j < m_count; ++j) {
        const u32 len = m_dwPartitionLength[j];
        if (!IsPartitionUsed(j) || len == 0) continue;
        // A later slot's map covers its whole [Start, End]: it must not hold
        // the image blocks of this one.
        const u32 s = m_dwPartitionStartBlock[j];
        const u64 imgStart = u64(s) + dataOffset, imgEnd = imgStart + len;  // exclusive
        for (u32 k = j + 1; k < m_count; ++k) {
            if (!IsPartitionUsed(k)) continue;
            if (m_dwPartitionStartBlock[k] < imgEnd && m_dwPartitionEndBlock[k] >= imgStart)
                FailF(553, __LINE__, "Partition %u overlaps the image blocks of partition %u.", unsigned(k), unsigned(j));
        }
    }
}

// ---------------------------------------------------------------------------
// program range

void QmpPartition::DeselectQmp(bool keepAfterLastSlot, bool applyEach) {
    FlashProgAPI* api = m_api;
    if (!api) Fail(32, __LINE__, "assert failed: m_flash_api_p != NULL");
    const int last = LastUsed();
    for (u32 j = m_count; j-- > 0;) {
        u32 gap = 0, base = 0;  // blocks base - 1 down to base - gap leave the range
        if (IsPartitionUsed(j)) {
            const u32 s = m_dwPartitionStartBlock[j];
            if (j + 1 == m_count && !keepAfterLastSlot) {
                // Nothing after the last slot's image blocks is image data.
                const u64 from = u64(s) + m_dwPartitionLength[j];
                for (u32 b = m_devBlocks; b-- > 0 && b >= from;) api->SectorSelSet(1, b, false);
            }
            // The blocks between the previous used partition's image blocks
            // (or block 0) and this Start.
            const int prev = PrevUsed(j);
            const u64 prevEnd = prev >= 0 ? u64(m_dwPartitionStartBlock[prev]) + m_dwPartitionLength[prev] : 0;
            gap = s > prevEnd ? u32(s - prevEnd) : 0;
            base = s;
        } else if (last >= 0 && int(j) == last + 1) {
            // The first unused slot after the last used one: everything above
            // that partition's image blocks.
            const u64 prevEnd = u64(m_dwPartitionStartBlock[last]) + m_dwPartitionLength[last];
            gap = m_devBlocks > prevEnd ? u32(m_devBlocks - prevEnd) : 0;
            base = m_devBlocks;
        }
        m_dwPartitionGap[j] = gap;
        for (u32 i = 1; i <= gap; ++i) api->SectorSelSet(1, base - i, false);
        if (applyEach) api->SectorSelApply();
    }
}

void QmpPartition::CheckStartLength() const {
    for (u32 j = 0; j < m_count; ++j) {
        if (!IsPartitionUsed(j)) continue;
        const u32 s = m_dwPartitionStartBlock[j];
        const u64 end = u64(s) + m_dwPartitionLength[j];
        if (int32_t(s) < 0 || s > m_devBlocks) Fail(553, __LINE__, "Partition Start Address is invalid value.");
        if (int32_t(u32(end)) < 0 || end > m_devBlocks) Fail(553, __LINE__, "Partition Length is invalid value.");
    }
}

void QmpPartition::SelectImageBlocksOnly() {
    FlashProgAPI* api = m_api;
    if (!api) Fail(32, __LINE__, "assert failed: m_flash_api_p != NULL");
    for (u32 b = 0; b < m_devBlocks; ++b) api->SectorSelSet(1, b, false);
    CheckStartLength();
    for (u32 j = 0; j < m_count; ++j) {
        if (!IsPartitionUsed(j)) continue;
        const u32 s = m_dwPartitionStartBlock[j];
        for (u32 b = s; b < s + m_dwPartitionLength[j]; ++b) api->SectorSelSet(1, b, true);
    }
}

// ---------------------------------------------------------------------------
// maps

void QmpPartition::AllocMaps() {
    if (!m_api) Fail(32, __LINE__, "assert failed: m_flash_api_p != NULL");
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (m_dwBlockMap[s]) continue;
        const u64 bytes = u64(m_devBlocks) * 4u;
        void* p = bytes <= 0xFFFFFFFFu ? m_api->MemAlloc(u32(bytes ? bytes : 4)) : nullptr;
        if (!p) Fail(553, __LINE__, "Not Enough Available Memory for the block maps");
        m_dwBlockMap[s] = static_cast<u32*>(p);
        for (u32 l = 0; l < m_devBlocks; ++l) m_dwBlockMap[s][l] = kNoBlock;
    }
}

void QmpPartition::FreeMaps() {
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (m_dwBlockMap[s] && m_api) m_api->MemFree(m_dwBlockMap[s]);
        m_dwBlockMap[s] = nullptr;
    }
}

void QmpPartition::ClearMap(u32 s) {
    if (s >= kMaxSockets) return;
    if (m_dwBlockMap[s])
        for (u32 l = 0; l < m_devBlocks; ++l) m_dwBlockMap[s][l] = kNoBlock;
    if (m_dwPartitionBadBlks[s])
        for (u32 j = 0; j < m_count; ++j) m_dwPartitionBadBlks[s][j] = 0;
}

bool QmpPartition::CheckReserve(u32 s, u32 j, const QmpBadList& bad, const char* shortageFmt) {
    const u32 n = CountBad(bad, j);
    m_dwPartitionBadBlks[s][j] = n;
    if (n <= Reserve(j)) return false;
    char msg[120];
    std::snprintf(msg, sizeof msg, shortageFmt, int(j), int(BadBlockMgr::SocketNumChange(s + 1)));
    m_api->EvtLogPost(msg);
    return !m_api->SocketFailReport(AlgorithmTypes::DEV_OP_OTHER, u8(1u << s), 0, 1);
}

void QmpPartition::MapSkip(u32 s, u32 j, const QmpBadList& bad, int64_t physStart, u32 skipFrom) {
    const u32 start = m_dwPartitionStartBlock[j], end = m_dwPartitionEndBlock[j];
    if (end >= m_devBlocks) Fail(32, __LINE__, "assert failed: endPart<m_dev_blocks");
    if (int32_t(start) < 0) Fail(32, __LINE__, "assert failed: logBlock>=0");
    u32* map = m_dwBlockMap[s];
    if (!map) Fail(32, __LINE__, "assert failed: m_dwBlockMap != NULL");
    u32 k = 0;
    while (k < bad.Count() && bad.At(k) < skipFrom) ++k;
    int64_t p = physStart;
    for (u32 l = start; l <= end; ++l) {
        if (p >= int64_t(skipFrom)) {
            // The list is ascending: a run of consecutive bad blocks is
            // passed over in one go.
            while (k < bad.Count() && int64_t(bad.At(k)) < p) ++k;
            while (k < bad.Count() && int64_t(bad.At(k)) == p) {
                ++p;
                ++k;
            }
        }
        map[l] = (p >= 0 && p < int64_t(m_devBlocks)) ? u32(p) : kNoBlock;
        ++p;
    }
}

bool QmpPartition::MapBlocks(const BadBlockMgr& mgr, const char* shortageFmt) {
    bool noneLeft = false;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        ClearMap(s);
        const QmpBadList bad = QmpBadList::Of(mgr, s);
        for (u32 j = 0; j < m_count; ++j) {
            if (!IsPartitionUsed(j)) continue;
            if (CheckReserve(s, j, bad, shortageFmt)) noneLeft = true;
            MapSkip(s, j, bad);
        }
    }
    return noneLeft;
}

void QmpPartition::Translate(u32 logical, u32* phys) const {
    for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = MapEntry(s, logical);
}

// ---------------------------------------------------------------------------
// BBMgr_QmpBase

BBMgr_QmpBase::BBMgr_QmpBase(const QmpTraits& traits, u32 dev_blocks, u32 user_blocks,
                             u32 pages_per_block, u32 blk_bad_max, u32 page_size, u32 spare_size,
                             FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                             u32 die_data_start, u32 die_area_end, u32 die_data_end,
                             u32 dev_area_size, u32 bb_mark_offset)
    : BBMgr_Qualcomm(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size,
                     flash_api_p, dev_width, die_area_start, die_data_start, die_area_end,
                     die_data_end, dev_area_size, bb_mark_offset),
      m_traits(traits) {}

BBMgr_QmpBase::~BBMgr_QmpBase() {
    m_qmp.FreeMaps();
    if (m_pSpecialBBmark) {
        FlashProgAPI* api = m_flash_api_p ? m_flash_api_p : LM_Phapi::Api();
        if (api) api->MemFree(m_pSpecialBBmark);
        m_pSpecialBBmark = nullptr;
    }
}

void BBMgr_QmpBase::Initialize() {
    BadBlockMgr::Initialize();
    m_qmp.Bind(Host(), m_dev_blocks, m_traits.file);
    m_qmp.ReadSettings(*this, m_traits.partitions, m_traits.names);
    CheckPartitions();
    if (m_traits.range == QmpTraits::kRangeGeneric)
        m_qmp.SelectImageBlocksOnly();
    else
        m_qmp.DeselectQmp(m_traits.keepAfterLastSlot, m_traits.applyEach);
    m_qmp.AllocMaps();
    if (!m_pSpecialBBmark) BuildMarkTable();
}

void BBMgr_QmpBase::CheckPartitions() {
    // The gap walk relies on ascending partitions; the generic style puts
    // image blocks back one by one and takes them in any order.
    const bool qmp = m_traits.range == QmpTraits::kRangeQmp;
    m_qmp.CheckModel(qmp, qmp);
}

void BBMgr_QmpBase::BuildMarkTable() {
    SpecialBBmark::BuildFromSettings(Host(), m_pSpecialBBmark, m_spare_sz, m_page_size, m_dev_width, m_traits.file);
}

void BBMgr_QmpBase::BlockNumTranslate(u32 logical, u32* phys) { m_qmp.Translate(logical, phys); }

u32 BBMgr_QmpBase::NumBlocksProgGet() { return m_dev_blocks; }

u32 BBMgr_QmpBase::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_QmpBase::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return MapBlocks();
}

bool BBMgr_QmpBase::MapBlocks() { return m_qmp.MapBlocks(*this, m_traits.shortageFmt); }

bool BBMgr_QmpBase::HasSpecialBBmark() { return true; }

u16* BBMgr_QmpBase::GetSpecialBBmark() { return m_pSpecialBBmark; }
