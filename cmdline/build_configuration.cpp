/*
 * Gives three string-table entries a named reader; each call is a fresh Load, so none depends on
 * another.
 */
#include "cmdline/build_configuration.h"

#include "res/string_table.h"

namespace varnox::cmdline {

std::wstring BuildConfiguration::ProductName() const { return Load(IDS_PRODUCT_NAME); }

std::wstring BuildConfiguration::ProgramType() const { return Load(IDS_PROGRAM_TYPE); }

std::wstring BuildConfiguration::HelpPageAddress() const { return Load(IDS_HELP_PAGE); }

}  // namespace varnox::cmdline
