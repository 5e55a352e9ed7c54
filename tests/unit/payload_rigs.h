// The workspace and the extractor on a fake disk, with the log they
// write: the rigs the payload's tests share.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "payload/extraction.h"
#include "payload/workspace.h"
#include "tests/unit/fakes.h"
#include "tests/unit/payload_fakes.h"

namespace varnox::payload {

inline constexpr platform::Guid kGuid = testing::kTestGuid;
inline const std::wstring& kWorkspace = testing::kTestWorkspace;

// The workspace on a fake disk, with the log it writes.
struct PayloadRig {
  PayloadRig() { disk.guids = {kGuid, kGuid, kGuid, kGuid}; }
  std::wstring Log() const { return log.PendingText(); }

  testing::FakeDisk disk;
  testing::FakeFileSystem unused;
  testing::FakeCodec codec;
  log::DiagnosticLog log{unused, codec};
  Workspace workspace{disk, log};
  toolkit::RetryBudget inUseWait{10000};
  testing::FakeProcess clock;  // stands still unless a test moves it
  RemovalTimeLimit removalTime{clock, 60000};
};

class PayloadTest : public ::testing::Test, protected PayloadRig {};

// Three payload files, one in a sub-folder, ready to extract.
struct ExtractionRig : PayloadRig {
  ExtractionRig() {
    workspace.ProbeTempFolder(L"C:\\Temp");
    resources.toolkit = {{101, "102*a.dll*3*103*b.exe*4*104*sub\\c.txt*0"}, {102, "AAA"}, {103, "BBBB"}, {104, ""}};
  }
  ResultCode Extract() { return extractor.EnumerateResources(resources.Module(), catalogue, program, progress); }

  testing::FakeResources resources;
  testing::FakeThreading threading;
  PayloadExtractor extractor{resources, disk, disk, codec, threading, workspace, log};
  ResourceList catalogue;
  std::wstring program;
  toolkit::ProgressCounter progress;  // the splash screen's count
};

}  // namespace varnox::payload
