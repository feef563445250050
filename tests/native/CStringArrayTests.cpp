/*
 * Checks that the string array grows in order, copies independently and throws on an index outside
 * its elements instead of growing or clamping.
 */
#include "framework/CStringArray.h"
#include "framework/Exceptions.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(CStringArrayTest, AddGetAndRemoveAll) {
    CStringArray array;
    EXPECT_EQ(0, array.GetSize());
    EXPECT_EQ(0, array.Add("zero"));
    EXPECT_EQ(1, array.Add(CString("one")));
    // The added text comes from the array itself and must arrive whole even if adding moves the
    // storage.
    EXPECT_EQ(2, array.Add(array[0]));
    EXPECT_EQ(3, array.GetSize());
    EXPECT_STREQ("one", array.GetAt(1));
    EXPECT_STREQ("zero", array[2]);

    const CStringArray copy(array);
    array.RemoveAll();
    array.Add("changed");
    EXPECT_EQ(1, array.GetSize());
    EXPECT_STREQ("changed", array[0]);
    EXPECT_EQ(3, copy.GetSize());
    EXPECT_STREQ("zero", copy[0]);
}

TEST(CStringArrayTest, OutOfRangeIndexThrows) {
    CStringArray array;
    array.Add("only");
    // Index 1 equals the size and is already out of range.
    for (int bad : {-1, 1, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(array.GetAt(bad), CInvalidArgException);
        EXPECT_THROW(array[bad], CInvalidArgException);
    }
    EXPECT_THROW(CStringArray().GetAt(0), CInvalidArgException);
}

} // namespace
