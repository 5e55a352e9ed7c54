// The texts of a dialog's controls from the string table, in the run's
// language: the templates hold the English ones only for the resource
// editor's sake.
#pragma once

#include <cstdint>
#include <span>

#include "platform/string_resources.h"
#include "toolkit/win32/windows_api.h"

namespace varnox::ui {

struct ItemText {
  int control;
  std::uint16_t id;  // string-table entry
};

void SetItemTexts(HWND dialog, const platform::IStringResources& strings, std::span<const ItemText> items);

}  // namespace varnox::ui
