/*
 * Pins down the order in which StringMap visits its entries and the hash behind it. A key's hash
 * picks its bucket, ForEach walks the buckets upwards, and within one bucket the newest key comes
 * first. The tests read that order through Keys and use maps of a single bucket to force
 * collisions.
 */
#include "toolkit/string_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnox::toolkit {
namespace {

std::vector<std::wstring> Keys(const StringMap<std::wstring>& map) {
  std::vector<std::wstring> keys;
  map.ForEach([&keys](const std::wstring& key, const std::wstring&) { keys.push_back(key); });
  return keys;
}

TEST(StringMapTest, BucketsOfTheInstallersOwnKeywords) {
  // The remainders 2, 8 and 16 give temp, log, IAgreeToTheEULA, the order the default map below is
  // expected to iterate in.
  EXPECT_EQ(StringKeyHash(L"log") % 17, 8u);
  EXPECT_EQ(StringKeyHash(L"IAgreeToTheEULA") % 17, 16u);
  EXPECT_EQ(StringKeyHash(L"temp") % 17, 2u);
}

TEST(StringMapTest, HashSamplesEveryStepthUnit) {
  // 20 units: step 3, so units 0, 3, 6, ... decide; changing unit 1 does not.
  EXPECT_EQ(StringKeyHash(L"abcdefghijklmnopqrst"), StringKeyHash(L"aXcdefghijklmnopqrst"));
  // Unit 3 is one of those sampled, so this change does show.
  EXPECT_NE(StringKeyHash(L"abcdefghijklmnopqrst"), StringKeyHash(L"abcXefghijklmnopqrst"));
  EXPECT_EQ(StringKeyHash(L""), 2166136261u);
}

TEST(StringMapTest, IteratesBucketsInOrderNewestFirstWithinABucket) {
  StringMap<std::wstring> map;
  map.SetAt(L"IAgreeToTheEULA", L"TRUE");
  map.SetAt(L"log", L"x");
  map.SetAt(L"temp", L"y");
  EXPECT_EQ(Keys(map), (std::vector<std::wstring>{L"temp", L"log", L"IAgreeToTheEULA"}));

  // Two keys of one bucket: the one inserted later comes first.
  StringMap<std::wstring> single(1);
  single.SetAt(L"first", L"");
  single.SetAt(L"second", L"");
  EXPECT_EQ(Keys(single), (std::vector<std::wstring>{L"second", L"first"}));
}

TEST(StringMapTest, ChangingAValueKeepsThePlaceAndRemovingTakesItOut) {
  // With one bucket, the order depends on insertion alone.
  StringMap<std::wstring> map(1);
  map.SetAt(L"a", L"1");
  map.SetAt(L"b", L"2");
  // Replaces the value in place; a second insertion would have put "a" first.
  map.SetAt(L"a", L"3");
  EXPECT_EQ(Keys(map), (std::vector<std::wstring>{L"b", L"a"}));
  EXPECT_EQ(*map.Lookup(L"a"), L"3");
  EXPECT_TRUE(map.RemoveKey(L"b"));
  EXPECT_FALSE(map.RemoveKey(L"b"));
  EXPECT_EQ(Keys(map), (std::vector<std::wstring>{L"a"}));
  EXPECT_EQ(map.size(), 1u);
}

TEST(StringMapTest, KeysAreCaseSensitive) {
  StringMap<std::wstring> map;
  map.SetAt(L"keep", L"TRUE");
  EXPECT_TRUE(map.Contains(L"keep"));
  EXPECT_FALSE(map.Contains(L"Keep"));
}

}  // namespace
}  // namespace varnox::toolkit
