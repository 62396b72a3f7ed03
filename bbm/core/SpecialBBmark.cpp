#include "SpecialBBmark.h"

#include <cstdio>

const char* const SpecialBBmark::kValidSetting = "Special BB Mark Valid";
const char* const SpecialBBmark::kOffsetSetting = "Bad Block Marker Offset";
const char* const SpecialBBmark::kMasksSetting = "Bad Block Mark Masks";

namespace {

const char kWidthText[] = "device data width specified niether 16 nor 8!?";

[[noreturn]] void Fail(FlashProgAPI* api, u16 line, const char* file, const char* text) {
    if (!api) api = LM_Phapi::Api();
    if (api) api->ExceptionThrow(553, line, file, text);
    ExcErrorMsg(553, line, file, text);
}

}  // namespace

u16* SpecialBBmark::Alloc(FlashProgAPI* api, u32 n, const char* file) {
    if (!api) Fail(api, __LINE__, file, "assert failed: m_flash_api_p != NULL");
    // Room for at least one tested word and the end code.
    if (n < 2 || n > 0x7FFFFFFFu) Fail(api, __LINE__, file, "The spare area is too small for a bad block mark table.");
    auto* t = static_cast<u16*>(api->MemAlloc(n * 2u));
    if (!t) Fail(api, __LINE__, file, "Not Enough Available Memory for the bad block mark table.");
    for (u32 i = 0; i + 1 < n; ++i) t[i] = kSkip;
    t[n - 1] = kEnd;
    return t;
}

void SpecialBBmark::ApplySettings(FlashProgAPI* api, u16* table, u32 n, u32 mainWords, u32 width,
                                  const char* file) {
    if (!api || !table) Fail(api, __LINE__, file, "assert failed: table != NULL");
    u32 valid = 0, offset = 0, masks = 0;
    api->SFValueGet(kValidSetting, &valid);
    api->SFValueGet(kOffsetSetting, &offset);
    api->SFValueGet(kMasksSetting, &masks);
    if (width != 8 && width != 16) Fail(api, __LINE__, file, kWidthText);

    const bool smallPage = u64(mainWords) * (width / 8u) == 512u;
    // Entry n - 1 holds the end code: a mark entry there would end the
    // table early or, beyond it, lie outside the table.
    if (smallPage && n <= 6) Fail(api, __LINE__, file, "The spare area is too small for a bad block mark table.");
    if (valid && offset >= n - 1) {
        char text[120];
        std::snprintf(text, sizeof text, "Bad Block Marker Offset %u is outside the %u spare words of the bad block mark table.",
                      unsigned(offset), unsigned(n - 1));
        Fail(api, __LINE__, file, text);
    }
    u16 code = width == 8 ? kLow : kWord;
    if (width == 16 && valid) {
        // The mask setting narrows every mark of a 16-bit device to one byte.
        if (masks == 1) code = kLow;
        if (masks == 2) code = kHigh;
    }
    table[0] = code;
    if (smallPage) table[5] = code;
    if (valid) table[offset] = code;
}

void SpecialBBmark::BuildFromSettings(FlashProgAPI* api, u16*& table, u32 spareWords, u32 mainWords,
                                      u32 width, const char* file) {
    const u32 n = SettingsTableEntries(spareWords);
    table = Alloc(api, n, file);
    ApplySettings(api, table, n, mainWords, width, file);
}

void SpecialBBmark::BuildWords0And5(FlashProgAPI* api, u16*& table, u32 width, const char* file) {
    if (!api) Fail(api, __LINE__, file, "assert failed: m_flash_api_p != NULL");
    // Nine entries of storage, seven used.
    table = static_cast<u16*>(api->MemAlloc(18));
    if (!table) Fail(api, __LINE__, file, "Not Enough Available Memory for the bad block mark table.");
    for (u32 i = 0; i < 9; ++i) table[i] = kSkip;
    table[6] = kEnd;
    if (width != 8 && width != 16) Fail(api, __LINE__, file, kWidthText);
    const u16 code = width == 8 ? kLow : kWord;
    table[0] = code;
    table[5] = code;
}

u32 SpecialBBmark::EndIndex(const u16* table, u32 n) {
    if (!table) return n;
    for (u32 i = 0; i < n; ++i)
        if (table[i] == kEnd) return i;
    return n;
}
