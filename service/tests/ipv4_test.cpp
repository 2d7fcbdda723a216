#include "ipv4.h"

#include <gtest/gtest.h>

namespace ostrivel {
namespace {

TEST(IsDottedDecimalIPv4, AcceptsFourNumbersFrom0To255) {
  for (const char* ok :
       {"0.0.0.0", "255.255.255.255", "203.0.113.7", "192.168.1.1", "10.0.0.1", "1.22.133.0"}) {
    EXPECT_TRUE(isDottedDecimalIPv4(ok)) << ok;
  }
}

TEST(IsDottedDecimalIPv4, RejectsEverythingElse) {
  for (const char* bad : {"",
                          "-n",
                          "10.0.0.300",
                          "256.1.1.1",
                          "1.2.3",
                          "1.2.3.4.5",
                          "1.2.3.",
                          ".1.2.3",
                          "1..2.3",
                          "01.2.3.4",
                          "1.2.3.04",
                          "1.2.3.4 ",
                          " 1.2.3.4",
                          "1.2.3.4\n",
                          "+1.2.3.4",
                          "0x1.2.3.4",
                          "1.2.3.-4",
                          "1.2.3.4/32",
                          "example.com",
                          "::1",
                          "1.2.3.1000",
                          "1.2.3.4.",
                          "0000.1.1.1",
                          "4294967295",
                          "1.2.3.a",
                          "-n add -net 0.0.0.0"}) {
    EXPECT_FALSE(isDottedDecimalIPv4(bad)) << '"' << bad << '"';
  }
}

}  // namespace
}  // namespace ostrivel
