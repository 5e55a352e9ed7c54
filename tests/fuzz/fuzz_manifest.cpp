// The payload manifest: parsed as the installer reads it, every name put to
// the name check, and the records with acceptable names written and read
// back unchanged.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "payload/manifest.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnox;
  payload::ManifestMap records;
  payload::ParseManifest(fuzz::Latin1(data, size), records);
  std::vector<payload::CResourceFile> acceptable;
  for (const auto& [id, record] : records) {
    if (payload::PayloadNameProblem(record.m_strFileName)) continue;
    if (id > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) continue;
    payload::IsProgramFile(record.m_strFileName);
    acceptable.push_back(record);
  }
  payload::ManifestMap again;
  if (payload::ParseManifest(payload::WriteManifest(acceptable), again) != payload::ManifestParse::kOk) {
    __builtin_trap();
  }
  if (again.size() != acceptable.size()) __builtin_trap();
  for (const payload::CResourceFile& record : acceptable) {
    const auto found = again.find(record.m_dwID);
    if (found == again.end() || found->second.m_strFileName != record.m_strFileName ||
        found->second.m_lSize != record.m_lSize) {
      __builtin_trap();
    }
  }
  return 0;
}
