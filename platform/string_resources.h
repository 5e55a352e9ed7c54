// Read access to the executable's own string table: the base language's
// (the stub's own, which holds the build settings) and the translations an
// author packed beside it.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/format.h"

namespace varnox::platform {

class IStringResources {
 public:
  virtual ~IStringResources() = default;
  // The entry with |id|; the empty string when there is none. Build
  // settings are read here, so a translation can never decide one.
  virtual std::wstring Load(std::uint32_t id) const = 0;
  // The entry with |id| in the table of |language| (a Windows language id)
  // itself, never another language's copy; empty when that language has
  // none.
  virtual std::wstring LoadIn(std::uint16_t language, std::uint32_t id) const = 0;
  // Whether the table holds texts in |language| (a block of them: an
  // author packs every block of texts in each language).
  virtual bool HasTexts(std::uint16_t language) const = 0;
  // How the texts read here are filled in for a window: the stub's own
  // table fills them as the log's lines are filled.
  virtual toolkit::FormatStyle TextStyle() const { return {}; }
};

}  // namespace varnox::platform
