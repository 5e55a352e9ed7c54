// UTF-8 (the packer's command line and file names) to UTF-16 (the string
// table and the manifest) and back.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace varnox::pack {

// Throws PackError on malformed UTF-8.
std::u16string Utf8ToUtf16(std::string_view text);
// A lone surrogate becomes U+FFFD, so the result is always valid UTF-8.
std::string Utf16ToUtf8(std::u16string_view text);

std::wstring Utf16ToWide(std::u16string_view text);
std::u16string WideToUtf16(std::wstring_view text);

// The installer's wide texts (file names, messages) for the packer's UTF-8
// output.
std::string WideToUtf8(std::wstring_view text);

// A path given in UTF-8 (a command line, a project file), on any system.
std::filesystem::path PathFromUtf8(const std::string& text);

}  // namespace varnox::pack
