#include "general/os/OS_AllocationBound.h"

#include <expat.h>
#include <gtest/gtest.h>
#include <string>

namespace {

/// The XML parser allocates through pointers to malloc, realloc and free that it keeps, which the loader
/// binds as data rather than as calls, and a long text makes it grow one buffer.
XML_Status parseText(size_t length)
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser)
        return XML_STATUS_ERROR;
    const std::string document = "<a b='" + std::string(length, 'x') + "'/>";
    const XML_Status status = XML_Parse(parser, document.data(), static_cast<int>(document.size()), 1);
    XML_ParserFree(parser);
    return status;
}

TEST(AllocationBound, RefusesWhatWouldPassTheBoundAndCountsWhatIsFreed)
{
    constexpr size_t kBound = 16 << 20;
    // Taken before the bound, and so never counted.
    XML_Parser early = XML_ParserCreate(nullptr);
    ASSERT_TRUE(OS_boundAllocations(reinterpret_cast<const void*>(&XML_ParserCreate), kBound));
    EXPECT_FALSE(OS_boundAllocations(reinterpret_cast<const void*>(&XML_ParserCreate), kBound));

    XML_Parser parser = XML_ParserCreate(nullptr);
    ASSERT_NE(parser, nullptr);
    EXPECT_GT(OS_getBoundedBytes(), 0u);
    XML_ParserFree(parser);
    EXPECT_EQ(OS_getBoundedBytes(), 0u);

    // The parser needs a few times the text's length.
    EXPECT_EQ(parseText(1 << 20), XML_STATUS_OK);
    const uint64_t refusals = OS_getAllocationRefusals();
    EXPECT_EQ(parseText(8 << 20), XML_STATUS_ERROR);
    const uint64_t refused = OS_getAllocationRefusals();
    EXPECT_GT(refused, refusals);
    EXPECT_EQ(OS_getBoundedBytes(), 0u);

    // Freeing what was not counted leaves the count at 0.
    XML_ParserFree(early);
    EXPECT_EQ(OS_getBoundedBytes(), 0u);

    OS_unboundAllocations();
    EXPECT_EQ(parseText(8 << 20), XML_STATUS_OK);
    EXPECT_EQ(OS_getAllocationRefusals(), refused);
    OS_setAllocationBound(SIZE_MAX);
}

} // namespace
