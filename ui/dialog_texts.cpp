#include "ui/dialog_texts.h"

namespace varnox::ui {

void SetItemTexts(HWND dialog, const platform::IStringResources& strings, std::span<const ItemText> items) {
  for (const ItemText& item : items) ::SetWindowTextW(::GetDlgItem(dialog, item.control), strings.Load(item.id).c_str());
}

}  // namespace varnox::ui
