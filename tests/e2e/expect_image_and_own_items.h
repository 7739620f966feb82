// What an end-to-end run that updates the modem expects of the virtual modem's summary.
#pragma once

#include <gtest/gtest.h>

#include <string>

// Fails the test unless the virtual modem's summary shows the carried image (`image`, the file
// it was told to expect) in its flash and none of its NV items changed.
inline void ExpectImageAndOwnItems(const std::string& summary, const std::string& image) {
  EXPECT_NE(summary.find("flash equals " + image + ": yes"), std::string::npos) << summary;
  EXPECT_NE(summary.find("NV items differing from the original: none"), std::string::npos)
      << summary;
}
