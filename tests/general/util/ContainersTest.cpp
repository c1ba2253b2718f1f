/*
 * Checks the vector, the hashtable, the properties and the block allocator on their less obvious
 * promises, such as order, reserved room, replaced entries and reuse of freed places.
 */
#include "general/util/UT_FastAllocation.h"
#include "general/util/UT_Hashtable.h"
#include "general/util/UT_Properties.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Environment.h"
#include "tests/support/Files.h"

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace {

TEST(Vector, KeepsPreflightedRoomFromOtherAppends)
{
    UT_Vector<int> vector;
    // Room for two is set aside first. The three ordinary appends must not use it up, so the two
    // later ones allocate nothing.
    vector.preflight(2);
    for (const int value : {7, 8, 7})
        vector.append(value);
    const AllocationCounter allocations;
    vector.appendPreflighted(1);
    vector.appendPreflighted(2);
    EXPECT_EQ(allocations.count(), 0u);

    const LogCapture log;
    // Removes the first 7 and not both. Index 9, and index 4 in a list of four, are refused with
    // one assert each.
    EXPECT_TRUE(vector.remove(7));
    vector.insertAt(9, 0);
    EXPECT_FALSE(vector.removeAt(4));
    EXPECT_EQ(log.count("Assert: index <"), 2u);
    EXPECT_THAT(std::vector(vector.begin(), vector.end()), ElementsAre(8, 7, 1, 2));
}

TEST(Hashtable, OrdersByByteSumAndThenNewestFirst)
{
    UT_Hashtable<int> table;
    // ab and ba have the same byte sum, 97 + 98, so the newer ba comes first. Putting ab again
    // changes its value but not its place.
    for (const char* key : {"ab", "\xFF", "ba"})
        table.put(key, 1);
    table.put("ab", 2);
    EXPECT_THAT(table.getKeys(), ElementsAre("\xFF", "ba", "ab"));

    // add() lays a second entry over the first; removing takes the newest and uncovers the 2.
    table.add("ab", 3);
    EXPECT_EQ(table.remove("ab"), 3);
    EXPECT_EQ(*table.get("ab"), 2);
    const LogCapture log;
    table.dump(false);
    EXPECT_TRUE(log.contains("Hashtable: 3 elements (98% free)"));
}

TEST(Properties, IgnoreTheCaseOfKeysAndReadNumbersAsFarAsTheyGo)
{
    const TempDir folder;
    UT_Properties properties;
    EXPECT_EQ(properties.load(folder.path("missing")), kIoError);
    ASSERT_EQ(properties.load(folder.write("set", "#no=1\nKey = TRUE\r\nint=-12abc\nreal=-2.5\n")), kOk);
    EXPECT_TRUE(properties.getBoolean("key", false));
    EXPECT_FALSE(properties.getBoolean("int", true));
    EXPECT_EQ(properties.getInteger("INT", 5), -12);
    EXPECT_EQ(properties.getDouble("real", 5.0), 0.0);
    EXPECT_EQ(properties.getInteger("#no", 5), 5);

    // The new value is the stored text of the entry being replaced, so it must not be released
    // before it has been copied.
    properties.setString("KEY", properties.getString("key"));
    properties.setDouble("five", 5.0);
    EXPECT_THAT(properties.getEntry(2), testing::Optional(testing::FieldsAre("KEY", "TRUE")));
    EXPECT_STREQ(properties.getString("five"), "5.00000000");
}

TEST(FastAllocation, FillsTheOldestBlocksFirst)
{
    for (const bool keepEmptyBlocks : {false, true}) {
        UT_FastAllocation pool(5, 4, keepEmptyBlocks, 1);
        std::vector<char*> elements;
        for (int i = 0; i < 9; ++i)
            elements.push_back(static_cast<char*>(pool.alloc()));
        EXPECT_EQ(elements[1] - elements[0], 16);

        // Nine elements fill blocks of four as 4, 4 and 1. Freeing number 8 empties the third
        // block, while 1 and 5 leave gaps in the first two.
        for (const size_t i : {8, 1, 5})
            pool.free(elements[i]);
        EXPECT_EQ(pool.getBlockCount(), keepEmptyBlocks ? 3u : 2u);
        pool.releaseEmptyBlocks();
        EXPECT_EQ(pool.getBlockCount(), 2u);

        const LogCapture log;
        // Another pool refuses the element, which stays in use: the next free places are still 1
        // and then 5.
        UT_FastAllocation(5, 4, true, 2).free(elements[0]);
        EXPECT_TRUE(log.contains("Assert: b->alloc == this"));
        EXPECT_EQ(pool.alloc(), elements[1]);
        EXPECT_EQ(pool.alloc(), elements[5]);
    }
}

} // namespace
