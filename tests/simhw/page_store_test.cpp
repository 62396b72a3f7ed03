/*
 * Checks a page store that turns page contents into ids, keeping equal contents once and counting
 * the references to them. Pages filled with a single byte value take no storage, because their id
 * stands for the byte itself. Other pages hold a slot from Intern until Unref has been called as
 * many times, after which the slot can serve new content.
 */
#include "SimHwFixture.h"

namespace simtest {
namespace {

TEST(PageStore, UniformPagesCostNothingAndKeepTheirByte) {
    PageStore st(2112);
    std::vector<uint8_t> page(2112, 0x00);
    for (uint8_t fill : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x5A)}) {
        std::fill(page.begin(), page.end(), fill);
        const PageId id = st.Intern(page.data());
        EXPECT_TRUE(PageStore::IsFill(id));
        std::vector<uint8_t> back(2112, 0x11);
        st.Copy(id, back.data());
        EXPECT_EQ(back, page);
    }
    EXPECT_EQ(st.StoredPages(), 0u);
    EXPECT_EQ(PageStore::Fill(0xFF), PageStore::kErased);
}

TEST(PageStore, IdenticalContentIsStoredOnceUntilTheLastReferenceGoes) {
    PageStore st(2112);
    const auto a = Pattern(2112, 1), b = Pattern(2112, 2);
    const PageId a1 = st.Intern(a.data());
    const PageId a2 = st.Intern(a.data());
    const PageId b1 = st.Intern(b.data());
    EXPECT_EQ(a1, a2);
    EXPECT_NE(a1, b1);
    EXPECT_EQ(st.StoredPages(), 2u);
    EXPECT_EQ(st.StoredBytes(), 2u * 2112);

    // Both Intern calls returned the same id, so it carries two references and needs two Unref
    // calls before the slot is freed.
    st.Unref(a1);
    EXPECT_EQ(st.StoredPages(), 2u);  // a2 still holds it
    st.Unref(a2);
    EXPECT_EQ(st.StoredPages(), 1u);
    std::vector<uint8_t> back(2112);
    st.Copy(b1, back.data());
    EXPECT_EQ(back, b);

    // A freed slot is reused and the content found again by hash.
    const PageId a3 = st.Intern(a.data());
    EXPECT_EQ(st.Intern(a.data()), a3);
    st.Copy(a3, back.data());
    EXPECT_EQ(back, a);
}

TEST(PageStore, PagesDifferingInOneByteStaySeparate) {
    PageStore st(528);
    auto a = Pattern(528, 7);
    auto b = a;
    // Changes the last byte, so a comparison that stops short of the full page would merge the
    // two.
    b[527] ^= 0x01;
    const PageId ia = st.Intern(a.data()), ib = st.Intern(b.data());
    EXPECT_NE(ia, ib);
    std::vector<uint8_t> back(528);
    st.Copy(ib, back.data());
    EXPECT_EQ(back, b);
}

}  // namespace
}  // namespace simtest
