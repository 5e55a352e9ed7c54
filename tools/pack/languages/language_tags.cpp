#include "tools/pack/languages/language_tags.h"

#include <cstdio>
#include <vector>

#include "toolkit/ascii.h"
#include "tools/pack/base/pack_error.h"
#include "tools/pack/base/text.h"

namespace varnox::pack {

namespace {

// The languages of Windows' language and interface packs, and the regions
// and scripts they are spoken in, with each language's neutral tag. The
// LANGID is what Windows' LocaleNameToLCID gives for the tag.
constexpr LanguageTag kLanguageTags[] = {
    {"af", 0x0036},          {"af-ZA", 0x0436},       {"am", 0x005E},          {"am-ET", 0x045E},
    {"ar", 0x0001},          {"ar-SA", 0x0401},       {"ar-IQ", 0x0801},       {"ar-EG", 0x0C01},
    {"ar-LY", 0x1001},       {"ar-DZ", 0x1401},       {"ar-MA", 0x1801},       {"ar-TN", 0x1C01},
    {"ar-OM", 0x2001},       {"ar-YE", 0x2401},       {"ar-SY", 0x2801},       {"ar-JO", 0x2C01},
    {"ar-LB", 0x3001},       {"ar-KW", 0x3401},       {"ar-AE", 0x3801},       {"ar-BH", 0x3C01},
    {"ar-QA", 0x4001},       {"as", 0x004D},          {"as-IN", 0x044D},       {"az", 0x002C},
    {"az-Cyrl", 0x742C},     {"az-Cyrl-AZ", 0x082C},  {"az-Latn", 0x782C},     {"az-Latn-AZ", 0x042C},
    {"ba", 0x006D},          {"ba-RU", 0x046D},       {"be", 0x0023},          {"be-BY", 0x0423},
    {"bg", 0x0002},          {"bg-BG", 0x0402},       {"bn", 0x0045},          {"bn-BD", 0x0845},
    {"bn-IN", 0x0445},       {"bo", 0x0051},          {"bo-CN", 0x0451},       {"br", 0x007E},
    {"br-FR", 0x047E},       {"bs", 0x781A},          {"bs-Cyrl", 0x641A},     {"bs-Cyrl-BA", 0x201A},
    {"bs-Latn", 0x681A},     {"bs-Latn-BA", 0x141A},  {"ca", 0x0003},          {"ca-ES", 0x0403},
    {"ca-ES-valencia", 0x0803}, {"chr", 0x005C},      {"chr-Cher", 0x7C5C},    {"chr-Cher-US", 0x045C},
    {"co", 0x0083},          {"co-FR", 0x0483},       {"cs", 0x0005},          {"cs-CZ", 0x0405},
    {"cy", 0x0052},          {"cy-GB", 0x0452},       {"da", 0x0006},          {"da-DK", 0x0406},
    {"de", 0x0007},          {"de-DE", 0x0407},       {"de-CH", 0x0807},       {"de-AT", 0x0C07},
    {"de-LU", 0x1007},       {"de-LI", 0x1407},       {"dsb", 0x7C2E},         {"dsb-DE", 0x082E},
    {"dv", 0x0065},          {"dv-MV", 0x0465},       {"el", 0x0008},          {"el-GR", 0x0408},
    {"en", 0x0009},          {"en-US", 0x0409},       {"en-GB", 0x0809},       {"en-AU", 0x0C09},
    {"en-CA", 0x1009},       {"en-NZ", 0x1409},       {"en-IE", 0x1809},       {"en-ZA", 0x1C09},
    {"en-JM", 0x2009},       {"en-BZ", 0x2809},       {"en-TT", 0x2C09},       {"en-ZW", 0x3009},
    {"en-PH", 0x3409},       {"en-IN", 0x4009},       {"en-MY", 0x4409},       {"en-SG", 0x4809},
    {"es", 0x000A},          {"es-ES", 0x0C0A},       {"es-MX", 0x080A},       {"es-GT", 0x100A},
    {"es-CR", 0x140A},       {"es-PA", 0x180A},       {"es-DO", 0x1C0A},       {"es-VE", 0x200A},
    {"es-CO", 0x240A},       {"es-PE", 0x280A},       {"es-AR", 0x2C0A},       {"es-EC", 0x300A},
    {"es-CL", 0x340A},       {"es-UY", 0x380A},       {"es-PY", 0x3C0A},       {"es-BO", 0x400A},
    {"es-SV", 0x440A},       {"es-HN", 0x480A},       {"es-NI", 0x4C0A},       {"es-PR", 0x500A},
    {"es-US", 0x540A},       {"es-419", 0x580A},      {"et", 0x0025},          {"et-EE", 0x0425},
    {"eu", 0x002D},          {"eu-ES", 0x042D},       {"fa", 0x0029},          {"fa-IR", 0x0429},
    {"ff", 0x0067},          {"ff-Latn", 0x7C67},     {"ff-Latn-SN", 0x0867},  {"fi", 0x000B},
    {"fi-FI", 0x040B},       {"fil", 0x0064},         {"fil-PH", 0x0464},      {"fo", 0x0038},
    {"fo-FO", 0x0438},       {"fr", 0x000C},          {"fr-FR", 0x040C},       {"fr-BE", 0x080C},
    {"fr-CA", 0x0C0C},       {"fr-CH", 0x100C},       {"fr-LU", 0x140C},       {"fr-MC", 0x180C},
    {"fy", 0x0062},          {"fy-NL", 0x0462},       {"ga", 0x003C},          {"ga-IE", 0x083C},
    {"gd", 0x0091},          {"gd-GB", 0x0491},       {"gl", 0x0056},          {"gl-ES", 0x0456},
    {"gn", 0x0074},          {"gn-PY", 0x0474},       {"gsw", 0x0084},         {"gsw-FR", 0x0484},
    {"gu", 0x0047},          {"gu-IN", 0x0447},       {"ha", 0x0068},          {"ha-Latn", 0x7C68},
    {"ha-Latn-NG", 0x0468},  {"haw", 0x0075},         {"haw-US", 0x0475},      {"he", 0x000D},
    {"he-IL", 0x040D},       {"hi", 0x0039},          {"hi-IN", 0x0439},       {"hr", 0x001A},
    {"hr-HR", 0x041A},       {"hr-BA", 0x101A},       {"hsb", 0x002E},         {"hsb-DE", 0x042E},
    {"hu", 0x000E},          {"hu-HU", 0x040E},       {"hy", 0x002B},          {"hy-AM", 0x042B},
    {"id", 0x0021},          {"id-ID", 0x0421},       {"ig", 0x0070},          {"ig-NG", 0x0470},
    {"ii", 0x0078},          {"ii-CN", 0x0478},       {"is", 0x000F},          {"is-IS", 0x040F},
    {"it", 0x0010},          {"it-IT", 0x0410},       {"it-CH", 0x0810},       {"iu", 0x005D},
    {"iu-Cans", 0x785D},     {"iu-Cans-CA", 0x045D},  {"iu-Latn", 0x7C5D},     {"iu-Latn-CA", 0x085D},
    {"ja", 0x0011},          {"ja-JP", 0x0411},       {"ka", 0x0037},          {"ka-GE", 0x0437},
    {"kk", 0x003F},          {"kk-KZ", 0x043F},       {"kl", 0x006F},          {"kl-GL", 0x046F},
    {"km", 0x0053},          {"km-KH", 0x0453},       {"kn", 0x004B},          {"kn-IN", 0x044B},
    {"ko", 0x0012},          {"ko-KR", 0x0412},       {"kok", 0x0057},         {"kok-IN", 0x0457},
    {"ku", 0x0092},          {"ku-Arab", 0x7C92},     {"ku-Arab-IQ", 0x0492},  {"ky", 0x0040},
    {"ky-KG", 0x0440},       {"lb", 0x006E},          {"lb-LU", 0x046E},       {"lo", 0x0054},
    {"lo-LA", 0x0454},       {"lt", 0x0027},          {"lt-LT", 0x0427},       {"lv", 0x0026},
    {"lv-LV", 0x0426},       {"mi", 0x0081},          {"mi-NZ", 0x0481},       {"mk", 0x002F},
    {"mk-MK", 0x042F},       {"ml", 0x004C},          {"ml-IN", 0x044C},       {"mn", 0x0050},
    {"mn-Cyrl", 0x7850},     {"mn-MN", 0x0450},       {"mn-Mong", 0x7C50},     {"mn-Mong-CN", 0x0850},
    {"moh", 0x007C},         {"moh-CA", 0x047C},      {"mr", 0x004E},          {"mr-IN", 0x044E},
    {"ms", 0x003E},          {"ms-MY", 0x043E},       {"ms-BN", 0x083E},       {"mt", 0x003A},
    {"mt-MT", 0x043A},       {"my", 0x0055},          {"my-MM", 0x0455},       {"nb", 0x7C14},
    {"nb-NO", 0x0414},       {"ne", 0x0061},          {"ne-NP", 0x0461},       {"ne-IN", 0x0861},
    {"nl", 0x0013},          {"nl-NL", 0x0413},       {"nl-BE", 0x0813},       {"nn", 0x7814},
    {"nn-NO", 0x0814},       {"no", 0x0014},          {"nso", 0x006C},         {"nso-ZA", 0x046C},
    {"oc", 0x0082},          {"oc-FR", 0x0482},       {"om", 0x0072},          {"om-ET", 0x0472},
    {"or", 0x0048},          {"or-IN", 0x0448},       {"pa", 0x0046},          {"pa-IN", 0x0446},
    {"pa-Arab", 0x7C46},     {"pa-Arab-PK", 0x0846},  {"pl", 0x0015},          {"pl-PL", 0x0415},
    {"prs", 0x008C},         {"prs-AF", 0x048C},      {"ps", 0x0063},          {"ps-AF", 0x0463},
    {"pt", 0x0016},          {"pt-BR", 0x0416},       {"pt-PT", 0x0816},       {"quc", 0x0086},
    {"quc-Latn", 0x7C86},    {"quc-Latn-GT", 0x0486}, {"quz", 0x006B},         {"quz-BO", 0x046B},
    {"quz-EC", 0x086B},      {"quz-PE", 0x0C6B},      {"rm", 0x0017},          {"rm-CH", 0x0417},
    {"ro", 0x0018},          {"ro-RO", 0x0418},       {"ro-MD", 0x0818},       {"ru", 0x0019},
    {"ru-RU", 0x0419},       {"ru-MD", 0x0819},       {"rw", 0x0087},          {"rw-RW", 0x0487},
    {"sa", 0x004F},          {"sa-IN", 0x044F},       {"sah", 0x0085},         {"sah-RU", 0x0485},
    {"sd", 0x0059},          {"sd-Arab", 0x7C59},     {"sd-Arab-PK", 0x0859},  {"se", 0x003B},
    {"se-NO", 0x043B},       {"se-SE", 0x083B},       {"se-FI", 0x0C3B},       {"si", 0x005B},
    {"si-LK", 0x045B},       {"sk", 0x001B},          {"sk-SK", 0x041B},       {"sl", 0x0024},
    {"sl-SI", 0x0424},       {"so", 0x0077},          {"so-SO", 0x0477},       {"sq", 0x001C},
    {"sq-AL", 0x041C},       {"sr", 0x7C1A},          {"sr-Cyrl", 0x6C1A},     {"sr-Cyrl-BA", 0x1C1A},
    {"sr-Cyrl-ME", 0x301A},  {"sr-Cyrl-RS", 0x281A},  {"sr-Latn", 0x701A},     {"sr-Latn-BA", 0x181A},
    {"sr-Latn-ME", 0x2C1A},  {"sr-Latn-RS", 0x241A},  {"st", 0x0030},          {"st-ZA", 0x0430},
    {"sv", 0x001D},          {"sv-SE", 0x041D},       {"sv-FI", 0x081D},       {"sw", 0x0041},
    {"sw-KE", 0x0441},       {"syr", 0x005A},         {"syr-SY", 0x045A},      {"ta", 0x0049},
    {"ta-IN", 0x0449},       {"ta-LK", 0x0849},       {"te", 0x004A},          {"te-IN", 0x044A},
    {"tg", 0x0028},          {"tg-Cyrl", 0x7C28},     {"tg-Cyrl-TJ", 0x0428},  {"th", 0x001E},
    {"th-TH", 0x041E},       {"ti", 0x0073},          {"ti-ER", 0x0873},       {"ti-ET", 0x0473},
    {"tk", 0x0042},          {"tk-TM", 0x0442},       {"tn", 0x0032},          {"tn-ZA", 0x0432},
    {"tn-BW", 0x0832},       {"tr", 0x001F},          {"tr-TR", 0x041F},       {"ts", 0x0031},
    {"ts-ZA", 0x0431},       {"tt", 0x0044},          {"tt-RU", 0x0444},       {"tzm", 0x005F},
    {"tzm-Latn", 0x7C5F},    {"tzm-Latn-DZ", 0x085F}, {"ug", 0x0080},          {"ug-CN", 0x0480},
    {"uk", 0x0022},          {"uk-UA", 0x0422},       {"ur", 0x0020},          {"ur-PK", 0x0420},
    {"ur-IN", 0x0820},       {"uz", 0x0043},          {"uz-Cyrl", 0x7843},     {"uz-Cyrl-UZ", 0x0843},
    {"uz-Latn", 0x7C43},     {"uz-Latn-UZ", 0x0443},  {"ve", 0x0033},          {"ve-ZA", 0x0433},
    {"vi", 0x002A},          {"vi-VN", 0x042A},       {"wo", 0x0088},          {"wo-SN", 0x0488},
    {"xh", 0x0034},          {"xh-ZA", 0x0434},       {"yo", 0x006A},          {"yo-NG", 0x046A},
    {"zh-Hans", 0x0004},     {"zh-CN", 0x0804},       {"zh-SG", 0x1004},       {"zh-Hant", 0x7C04},
    {"zh-TW", 0x0404},       {"zh-HK", 0x0C04},       {"zh-MO", 0x1404},       {"zu", 0x0035},
    {"zu-ZA", 0x0435},
};

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool AllOf(std::string_view text, bool (*test)(char)) {
  for (char c : text) {
    if (!test(c)) return false;
  }
  return true;
}
bool IsAlphanumeric(char c) { return IsAlpha(c) || IsDigit(c); }

std::vector<std::string_view> Subtags(std::string_view tag) {
  std::vector<std::string_view> subtags;
  std::size_t start = 0;
  while (true) {
    const std::size_t dash = tag.find('-', start);
    subtags.push_back(tag.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start));
    if (dash == std::string_view::npos) return subtags;
    start = dash + 1;
  }
}

}  // namespace

std::span<const LanguageTag> LanguageTags() { return kLanguageTags; }

bool IsWellFormedLanguageTag(std::string_view tag) {
  const std::vector<std::string_view> subtags = Subtags(tag);
  for (std::string_view subtag : subtags) {
    if (subtag.empty() || subtag.size() > 8 || !AllOf(subtag, IsAlphanumeric)) return false;
  }
  std::size_t at = 0;
  const auto next = [&]() -> std::string_view { return at < subtags.size() ? subtags[at] : std::string_view(); };
  // language: 2 or 3 letters with up to three extended subtags, or 4 to 8 letters
  std::string_view language = next();
  if (!AllOf(language, IsAlpha) || language.size() < 2) return false;
  ++at;
  if (language.size() <= 3) {
    for (int extensions = 0; extensions < 3 && next().size() == 3 && AllOf(next(), IsAlpha); ++extensions) ++at;
  }
  if (next().size() == 4 && AllOf(next(), IsAlpha)) ++at;  // script
  if ((next().size() == 2 && AllOf(next(), IsAlpha)) || (next().size() == 3 && AllOf(next(), IsDigit))) ++at;
  // variants: 5 to 8 characters, or a digit and three characters
  while (at < subtags.size() && (next().size() >= 5 || (next().size() == 4 && IsDigit(next()[0])))) ++at;
  // extensions: a singleton other than x, then subtags of 2 to 8
  while (at < subtags.size() && next().size() == 1 && toolkit::AsciiLower(next()[0]) != 'x') {
    ++at;
    const std::size_t first = at;
    while (at < subtags.size() && next().size() >= 2) ++at;
    if (at == first) return false;
  }
  if (at < subtags.size() && next().size() == 1) {  // private use: x, then subtags of 1 to 8
    ++at;
    if (at == subtags.size()) return false;
    at = subtags.size();
  }
  return at == subtags.size();
}

std::optional<LanguageTag> FindLanguageTag(std::string_view tag) {
  const std::string lower = toolkit::ToAsciiLower<char>(tag);
  for (const LanguageTag& entry : kLanguageTags) {
    if (toolkit::ToAsciiLower<char>(entry.tag) == lower) return entry;
  }
  return std::nullopt;
}

std::optional<std::string> TagOfLanguage(std::uint16_t langid) {
  for (const LanguageTag& entry : kLanguageTags) {
    if (entry.langid == langid) return entry.tag;
  }
  return std::nullopt;
}

LanguageTag RequireLanguageTag(std::string_view tag, const std::string& givenAs) {
  const std::string quoted = "\"" + TerminalSafe(tag) + "\"";
  if (!IsWellFormedLanguageTag(tag)) {
    throw PackError(givenAs + ": " + quoted +
                    " is not a language tag (BCP 47: a language, then a script or a region, such as de, pt-BR, "
                    "sr-Latn-RS)");
  }
  if (const auto found = FindLanguageTag(tag)) return *found;
  // Windows has no language "Chinese": the two scripts are two languages.
  if (toolkit::ToAsciiLower<char>(tag) == "zh") {
    throw PackError(givenAs + ": " + quoted + " names no one language Windows knows; give zh-Hans or zh-Hant, or a "
                    "region (zh-CN, zh-TW)");
  }
  throw PackError(givenAs + ": " + quoted + " is not a language Windows knows");
}

namespace {

bool IsTraditionalChinese(std::uint16_t langid) {
  return langid == 0x7C04 || langid == 0x0404 || langid == 0x0C04 || langid == 0x1404;
}

// The language subtag, and for Chinese the script: "zh-hant", "zh-hans",
// or "zh" when the tag does not tell.
std::string LanguageOf(std::string_view tag) {
  const std::vector<std::string_view> subtags = Subtags(tag);
  std::string language = toolkit::ToAsciiLower<char>(subtags.front());
  if (language != "zh") return language;
  for (std::string_view subtag : subtags) {
    const std::string lower = toolkit::ToAsciiLower<char>(subtag);
    if (lower == "hans" || lower == "hant") return "zh-" + lower;
  }
  if (const auto known = FindLanguageTag(tag)) {
    return IsTraditionalChinese(known->langid) ? "zh-hant" : "zh-hans";
  }
  return language;
}

}  // namespace

bool IsSameLanguage(std::string_view a, std::string_view b) {
  const std::string first = LanguageOf(a);
  const std::string second = LanguageOf(b);
  if (first == second) return true;
  return (first == "zh" && second.starts_with("zh")) || (second == "zh" && first.starts_with("zh"));
}

std::string LanguageIdText(std::uint16_t langid) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(langid));
  return text;
}

}  // namespace varnox::pack
