// UTF-8 (the packer's command line and file names) to UTF-16 (the string
// table and the manifest) and back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace varnox::pack {

// Throws PackError on malformed UTF-8.
std::u16string Utf8ToUtf16(std::string_view text);
// Throws PackError on malformed UTF-8.
std::u32string Utf8ToCodePoints(std::string_view text);
// A lone surrogate becomes U+FFFD, so the result is always valid UTF-8.
std::string Utf16ToUtf8(std::u16string_view text);

std::wstring Utf16ToWide(std::u16string_view text);
std::u16string WideToUtf16(std::wstring_view text);

// The installer's wide texts (file names, messages) for the packer's UTF-8
// output.
std::string WideToUtf8(std::wstring_view text);

// |text| as a terminal shows it without acting on it, on one line: line
// ends and tabs as \n, \r, \t; other control characters (C0, DEL, C1),
// line and paragraph separators and bidirectional overrides as \xNN or
// \uNNNN; bytes that are not UTF-8 as \xNN. A crafted installer's names
// cannot clear the screen or rewrite the lines printed before them.
std::string TerminalSafe(std::string_view text);

// JSON text (UTF-8, its own escapes in place) with every other character
// that would act on a terminal (DEL, C1 controls, line and paragraph
// separators, bidirectional controls) written as a \u escape: the same
// document, safe to show.
std::string TerminalSafeJson(std::string_view json);

// "1 file", "2 files", "0 files": |count| and |noun|, with |plural| (by
// default the noun and an s) for any count but one.
std::string CountOf(std::uint64_t count, std::string_view noun, std::string_view plural = {});

// A path given in UTF-8 (a command line, a project file), on any system.
std::filesystem::path PathFromUtf8(const std::string& text);

}  // namespace varnox::pack
