// Error stack, byte buffers and the version functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/data_buffer.h"
#include "core/error_stack.h"
#include "pkinova.h"

namespace {

std::string error_text() {
    char buffer[PKINOVA_ERR_BUFFER_SIZE] = "";
    Crypt_Get_Err(buffer);
    return buffer;
}

TEST(ErrorStack, EntriesAreFormattedInPushOrder) {
    Clear_Err();
    Push_Err(108, 2, "tag type error");
    Push_Err(219, 4, "ASN1_Decode_Sequence");
    EXPECT_EQ(error_text(),
              "func_no = 108 err_no = 2 err_msg = tag type error\n"
              "func_no = 219 err_no = 4 err_msg = ASN1_Decode_Sequence\n");
    EXPECT_EQ(error_text(), error_text()) << "reading the stack must not change it";
}

TEST(ErrorStack, KeepsTheFirstSixteenEntries) {
    Clear_Err();
    for (u32 i = 1; i <= 17; ++i) Push_Err(i, i, "x");
    const std::string text = error_text();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 16);
    EXPECT_EQ(text.rfind("func_no = 16 err_no = 16 err_msg = x\n"), text.size() - 37);
    EXPECT_EQ(text.find("func_no = 17"), std::string::npos);
}

TEST(ErrorStack, EmptyStackLeavesTheBufferUntouched) {
    Clear_Err();
    char buffer[8];
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(Crypt_Get_Err(buffer), 0u);
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(8, 'Z'));
}

TEST(ErrorStack, LongestEntriesFitTheirSlots) {
    Clear_Err();
    const std::string text(200, 'a');
    Push_Err(4294967295u, 4294967295u, text.c_str());
    const std::string entry = error_text();
    EXPECT_EQ(entry.size(), 127u);
    EXPECT_EQ(entry.back(), 'a') << "an over-long entry is cut at its 127 characters";
}

TEST(DataBuffer, CopyOfEmptySourceIsNullEvenWithAPointer) {
    const u8 source[] = {1, 2, 3};
    DATA_BUFFER copy{99, reinterpret_cast<u8*>(1)};
    EXPECT_EQ(copy_DATA_BUFFER(&copy, 0, source), 0u);
    EXPECT_EQ(copy.length, 0u);
    EXPECT_EQ(copy.data, nullptr);
}

TEST(DataBuffer, BitAndNonBitCopiesConvertTheUnusedBits) {
    u8 bytes[] = {0xA0, 0xB8};
    const BIT_DATA_BUFFER bits{2, 3, bytes};
    ScopedBuffer plain;
    ASSERT_EQ(copy_BIT_To_NoneBIT(plain.get(), bits), 0u);
    EXPECT_EQ(plain.length(), 2u);
    EXPECT_EQ(std::memcmp(plain.data(), bytes, 2), 0);
    EXPECT_NE(plain.data(), bytes) << "copies never share a block";

    BIT_DATA_BUFFER back{0, 7, nullptr};
    ASSERT_EQ(copy_NoneBIT_To_BIT(&back, *plain), 0u);
    EXPECT_EQ(back.unusedBits, 0u);
    EXPECT_EQ(back.length, 2u);
    free_BIT_DATA_BUFFER(&back);
    EXPECT_EQ(back.data, nullptr);
}

TEST(LibraryInfo, VersionIsOnePointTen) {
    uint32_t major = 0, minor = 0;
    EXPECT_EQ(Crypt_Get_Soft_Version(&major, &minor), 0u);
    EXPECT_EQ(major, 1u);
    EXPECT_EQ(minor, 10u);
    EXPECT_EQ(Crypt_InitEnvironment(), 0u);
    EXPECT_EQ(Crypt_ClearEnvironment(), 0u);
}

}  // namespace
