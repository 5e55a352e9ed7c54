// What the run's language asks of the windows: their direction, and a font
// with its script's glyphs. Plain rules, no system calls: the windows ask
// the system which faces it has and pass the look to every dialog.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varnox::ui {

// Whether |language| is written right to left: its windows are mirrored.
bool IsRightToLeft(std::uint16_t language);

// The Windows character set of |language|'s script when a dialog font may
// lack its glyphs; 0 (ANSI_CHARSET) when any has them.
std::uint8_t ScriptCharset(std::uint16_t language);

// The dialog typeface for texts of |charset|, from the families the system
// has with that charset, offered one at a time: none (keep the templates'
// Tahoma) when Tahoma is among them or none is offered; else the one the
// language's own Windows shows its windows in; else the first offered.
class TypefaceChoice {
 public:
  explicit TypefaceChoice(std::uint8_t charset) : m_charset(charset) {}
  void Consider(std::wstring_view face);
  std::wstring Chosen() const { return m_tahoma ? std::wstring() : m_chosen; }

 private:
  std::uint8_t m_charset;
  std::wstring m_chosen;
  bool m_own = false;  // the language's own face is chosen
  bool m_tahoma = false;
};

}  // namespace varnox::ui
