#include <gtest/gtest.h>

#include "host/TextFind.h"

TEST(FindInText, StartsAfterThePositionGiven) {
  const QString text = QStringLiteral("ab ab ab");
  EXPECT_EQ(findInText(text, "ab", false, 0)->start, 1);
  EXPECT_EQ(findInText(text, "ab", false, 1)->start, 4);  // position 1 itself is not searched
  EXPECT_EQ(findInText(text, "ab", false, 3)->start, 4);
  EXPECT_EQ(findInText(text, "ab", false, 4)->start, 7);
  EXPECT_FALSE(findInText(text, "ab", false, 7));
  EXPECT_FALSE(findInText(text, "ab", false, 8));
  EXPECT_FALSE(findInText(text, "ab", false, 100));
  EXPECT_FALSE(findInText(QString(), "ab", false, 0));
}
