// Windows path text rules, without Windows.
#include "toolkit/path.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/unit/fakes.h"

namespace varnox::toolkit {
namespace {

TEST(PathTest, AnyLengthFormReachesDrivesAndSharesAndLeavesTheRestAlone) {
  struct Case {
    std::wstring path;
    std::wstring anyLength;
  };
  const Case cases[] = {
      {L"C:\\Temp\\{G}\\deep", L"\\\\?\\C:\\Temp\\{G}\\deep"},
      {L"\\\\server\\share\\Temp", L"\\\\?\\UNC\\server\\share\\Temp"},
      {L"\\\\?\\C:\\already", L"\\\\?\\C:\\already"},
      {L"relative\\name", L"relative\\name"},  // the prefix would end its relativity
      {L"C:relative", L"C:relative"},
  };
  for (const Case& c : cases) EXPECT_EQ(AnyLengthPath(c.path), c.anyLength) << testing::Narrow(c.path);
}

}  // namespace
}  // namespace varnox::toolkit
