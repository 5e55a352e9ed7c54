#include "report/about_texts.h"

#include "res/string_table.h"

namespace varnox::report {

std::wstring AboutMenuItem(const cmdline::BuildConfiguration& config) {
  return config.Text(IDS_MSG_ABOUT_MENU, config.ProductName());
}

std::wstring AboutCaption(const cmdline::BuildConfiguration& config) {
  return config.Text(IDS_MSG_ABOUT_TITLE, config.ProductName());
}

std::wstring VersionLine(const cmdline::BuildConfiguration& config, const ProductVersion& version) {
  return config.Text(IDS_MSG_VERSION_LINE, config.ProductName(), version.major, version.minor, version.patch,
                     version.build);
}

}  // namespace varnox::report
