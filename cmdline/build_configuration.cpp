#include "cmdline/build_configuration.h"

#include "cmdline/decimal.h"
#include "res/string_table.h"

namespace varnox::cmdline {

std::int32_t BuildConfiguration::LoadNumber(std::uint32_t id) const { return ParseDecimal(Load(id)); }

std::wstring BuildConfiguration::ProductName() const { return Load(IDS_PRODUCT_NAME); }

std::wstring BuildConfiguration::ProgramType() const { return Load(IDS_PROGRAM_TYPE); }

std::int64_t BuildConfiguration::RequiredDiskMB() const { return LoadNumber(IDS_REQUIRED_DISK_MB); }

bool BuildConfiguration::IsAdminRequired() const { return Load(IDS_ADMIN_REQUIRED) != L"0"; }

std::wstring BuildConfiguration::HelpPageAddress() const { return Load(IDS_HELP_PAGE); }

}  // namespace varnox::cmdline
