// The host's tests run once more where a comma is the decimal sign, the
// locale the application takes from the environment (a number read with the C
// library's conversions then stops at a point). This makes sure that run is
// what it claims to be.
#include <gtest/gtest.h>

#include <QByteArray>
#include <clocale>

namespace {

TEST(CommaLocale, IsInEffectWhenAskedFor) {
  if (qgetenv("LC_ALL") != "de_DE.UTF-8") GTEST_SKIP() << "not the run under a comma locale";
  EXPECT_STREQ(std::localeconv()->decimal_point, ",")
      << "the locale de_DE.UTF-8 is missing: localedef -i de_DE -f UTF-8 de_DE.UTF-8 makes it (scripts/test "
         "does)";
}

}  // namespace
