// Windows language ids (LANGIDs): a primary language in the low ten bits,
// its region above them. What the language choice and the windows' look
// both need to tell languages apart.
#pragma once

#include <cstdint>

namespace varnox::toolkit {

inline constexpr std::uint16_t kPrimaryMask = 0x3FF;
inline constexpr std::uint16_t kChinese = 0x04;
inline constexpr std::uint16_t kChineseTraditionalNeutral = 0x7C04;  // zh-Hant

constexpr std::uint16_t PrimaryLanguage(std::uint16_t language) {
  return static_cast<std::uint16_t>(language & kPrimaryMask);
}

// Chinese in Traditional characters: Taiwan, Hong Kong, Macao, zh-Hant.
constexpr bool IsTraditionalChinese(std::uint16_t language) {
  const unsigned region = language >> 10;  // TW 1, HK 3, MO 5
  return region == 1 || region == 3 || region == 5 || language == kChineseTraditionalNeutral;
}

// The language without its region: "en" for en-US, zh-Hant for zh-TW.
constexpr std::uint16_t NeutralOf(std::uint16_t language) {
  if (PrimaryLanguage(language) == kChinese && IsTraditionalChinese(language)) return kChineseTraditionalNeutral;
  return PrimaryLanguage(language);
}

}  // namespace varnox::toolkit
