// Scheme 0x0B "File System style": a reserve of m_blk_bad_max blocks at the
// top of the device replaces every bad block of a socket, and page 0 of
// block 0 carries the socket's relocation list (bad block, replacement) for
// the target's flash file system, behind the image's own first eight bytes.
#include <cstdio>
#include <cstring>

#include "BadBlockMgr.h"
#include "os/ose.h"
#include "RbaLayout.h"

namespace {
const char kFile[] = "BBMgr_FS.cpp";
// The image keeps these leading bytes of page 0 in front of the list.
constexpr u32 kMapOffset = 8;
constexpr u32 kEntryBytes = 4;
}  // namespace

class BBMgrFS : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    ~BBMgrFS() override {
        FlashProgAPI* api = m_flash_api_p;
        for (u32 s = 0; s < kMaxSockets; ++s) {
            if (api && m_map[s]) api->MemFree(m_map[s]);
            if (api && m_page0[s]) api->MemFree(m_page0[s]);
            m_map[s] = m_page0[s] = nullptr;
        }
        dbgprintf("BBMgrFS: dtor\n");
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgrFS>(p, 0); }

    void Initialize() override {
        FlashProgAPI* api = Host();
        api->EvtLogPost("No image page get.\n");
        m_usRBABlkAmount = m_blk_bad_max;
        m_page_bytes = (m_page_size + m_spare_sz) * m_dev_word_size;
        BadBlockMgr::Initialize();
        for (u32 s = 0; s < kMaxSockets; ++s) {
            if (!m_map[s]) {
                m_map[s] = static_cast<u8*>(api->MemAlloc(m_page_bytes));
                if (!m_map[s]) ErrorThrow(553, __LINE__, kFile, "Allocation of FS map Failed.");
                std::memset(m_map[s], 0xFF, m_page_bytes);
            }
            if (!m_page0[s]) {
                m_page0[s] = static_cast<u8*>(api->MemAlloc(m_page_bytes));
                if (!m_page0[s]) ErrorThrow(553, __LINE__, kFile, "Allocation of FS map page 0 Failed.");
            }
        }
        // Only block 0 must be good: it carries the list.
        m_rgb_start = 0;
        m_rgb_blocks = 1;
        for (u32 s = 0; s < kMaxSockets; ++s) m_bb_listed[s] = 0;

        // A reserve larger than the device would wrap the start; the
        // layout check below refuses it.
        m_usRBAStartNo = m_usRBABlkAmount <= m_dev_blocks ? m_dev_blocks - m_usRBABlkAmount : 0;
        char msg[96];
        std::snprintf(msg, sizeof msg, "m_usRBAStartNo=%d, m_usRBABlkAmount=%d", int(m_usRBAStartNo),
                      int(m_usRBABlkAmount));
        api->EvtLogPost(msg);
        api->EvtLogPost("m_usUBAStartNo=0");

        RbaLayout layout;
        layout.dev_blocks = m_dev_blocks;
        layout.user_blocks = m_user_blocks;
        layout.uba_start = 0;
        layout.unlocked_start = 0;
        layout.rba_start = m_usRBABlkAmount <= m_dev_blocks ? m_usRBAStartNo : m_dev_blocks;
        layout.rba_count = m_usRBABlkAmount;
        if (const char* err = layout.Check()) ErrorThrow(553, __LINE__, kFile, err);

        // 64 bits: a large device must not wrap into a small limit.
        const u64 maxBytes = u64(m_page_bytes) * m_usRBAStartNo * m_pages_per_block;
        const u32 limit = maxBytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : u32(maxBytes);
        std::snprintf(msg, sizeof msg, "Max user data size = %u bytes", limit);
        api->EvtLogPost(msg);
        UserDataSizeCheck(limit);
    }

    void BlockNumTranslate(u32 logical, u32* phys) override {
        for (u32 s = 0; s < kMaxSockets; ++s) {
            u32 p = logical < m_usRBAStartNo ? logical : logical + m_usRBABlkAmount;
            const BadBlkTable* t = m_bb_table[s];
            for (u32 i = 0; t && i < m_bb_listed[s]; ++i)
                if (t[i].bad_block == logical) {
                    p = t[i].repl_block;
                    break;
                }
            phys[s] = p;
        }
    }
    u32 NumBlocksProgGet() override {
        const u32 room = m_dev_blocks - m_usRBABlkAmount;
        return m_user_blocks < room ? m_user_blocks : room;
    }
    u32 NumBlocksReadGet() override { return NumBlocksProgGet(); }

    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override {
        BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
        if (block != 0 || page != 0) return;
        const u8* image = data[0];
        for (u32 s = 0; s < kMaxSockets; ++s) {
            std::memcpy(m_page0[s], image, m_page_bytes);
            std::memcpy(m_page0[s] + kMapOffset, m_map[s] + kMapOffset, m_page_bytes - kMapOffset);
            data[s] = m_page0[s];
        }
        mode = DATA_MODE_PER_SOCKET;
    }

    bool BadBlocksReadNotify() override {
        if (BadBlockMgr::BadBlocksReadNotify()) return true;
        return BMPBufferGenerate() != 0;
    }

    int BMPBufferGenerate() {
        FlashProgAPI* api = Host();
        const bool highFirst = m_dev_word_size == 2 && !api->JobInfoFlagGet(8);
        const u32 capacity = m_page_bytes > kMapOffset ? (m_page_bytes - kMapOffset) / kEntryBytes : 0;
        int result = 0;
        char msg[128];
        for (u32 s = 0; s < kMaxSockets; ++s) {
            BadBlkTable* t = m_bb_table[s];
            const u32 n = m_bb_listed[s];
            if (!t || !m_map[s]) continue;
            if (n > m_blk_bad_max) {
                std::snprintf(msg, sizeof msg,
                              "Reserved block array too small, too many bad blocks, need:%d blocks on DUT%d \n",
                              int(n), int(s + 1));
                if (FailSocketReport(s, msg, 1)) result = 1;
                continue;
            }
            // A list longer than the page would run past the map buffer.
            if (n > capacity) {
                std::snprintf(msg, sizeof msg, "FS map page too small for %d bad blocks on DUT%d \n",
                              int(n), int(s + 1));
                if (FailSocketReport(s, msg, 1)) result = 1;
                continue;
            }
            if (IsListedBad(s, 0)) {
                std::snprintf(msg, sizeof msg, "Block 0 for map table is bad on DUT%d.", int(s + 1));
                if (FailSocketReport(s, msg, 0)) result = 1;
            }
            // The next reserve block that is neither bad nor given (the list
            // is ascending); the count of bad ones passed carries over.
            u32 c = 0;
            for (u32 k = 0; k < n; ++k) {
                for (u32 i = 0; i < n; ++i)
                    if (u64(t[i].bad_block) == u64(m_usRBAStartNo) + k + c) ++c;
                const u64 r = u64(m_usRBAStartNo) + k + c;
                // Bad blocks of the reserve itself may run out of good
                // blocks above them: no replacement rather than a block
                // beyond the device.
                t[k].repl_block = r < m_dev_blocks ? u32(r) : 0xFFFFFFFFu;
            }
            u8* map = m_map[s];
            std::memset(map + kMapOffset, 0xFF, m_page_bytes - kMapOffset);
            for (u32 k = 0; k < n; ++k) {
                u8* e = map + kMapOffset + kEntryBytes * k;
                Put16(e, u16(t[k].bad_block), highFirst);
                Put16(e + 2, t[k].repl_block == 0xFFFFFFFFu ? u16(0xFFFF) : u16(t[k].repl_block), highFirst);
            }
        }
        return result;
    }

    // Read access for diagnostics.
    u32 RbaStart() const { return m_usRBAStartNo; }
    const u8* MapPage(u32 s) const { return s < kMaxSockets ? m_map[s] : nullptr; }

private:
    static void Put16(u8* p, u16 v, bool highFirst) {
        p[highFirst ? 1 : 0] = u8(v);
        p[highFirst ? 0 : 1] = u8(v >> 8);
    }
    bool FailSocketReport(u32 s, const char* msg, u16 data) {
        FlashProgAPI* api = Host();
        api->EvtLogPost(msg);
        return !api->SocketFailReport(AlgorithmTypes::DEV_OP_OTHER, u8(1u << s), 0, data);
    }

    u32 m_usRBAStartNo = 0;
    u32 m_usRBABlkAmount = m_blk_bad_max;
    u32 m_page_bytes = 0;
    u8* m_map[kMaxSockets] = {};
    u8* m_page0[kMaxSockets] = {};
};

BB_SCHEME_REGISTER(0xB, "File System style", "BBMgr_FS.cpp", BBMgrFS)
