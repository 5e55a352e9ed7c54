// How much of an installer the packer reads: what a stub and a build can
// really hold, and no more. A file that claims more is refused by name
// before it can fill memory or time, so inspect, extract, manifest and tag
// stay within a few tens of megabytes, in time linear in the file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "payload/manifest.h"

namespace varnox::pack {

// The most of one resource any command holds in memory at once; payload
// files and blocks are streamed instead.
inline constexpr std::uint64_t kMaxBytesLoaded = 32u << 20;

// The most resources an image may hold here: far more than any installer
// (its payload ids are 16-bit), and few enough that the tree stays small in
// memory whatever the file claims.
inline constexpr std::size_t kMaxResources = 100000;

// The longest resource name (or type name) read: what `build
// --named-resource` takes; the stub and a build name nothing longer than
// "VARNOXPACK". The format allows 65,535 characters, which let a small file
// hold gigabytes of names.
inline constexpr std::size_t kMaxResourceNameLength = 255;

// The most records a payload manifest may have: one for every resource id
// an installer can carry.
inline constexpr std::size_t kMaxManifestRecords = 65535;
// The longest field of a record: no name longer than the longest path the
// installer writes can name a file, and ids and sizes are shorter.
inline constexpr std::size_t kMaxManifestFieldLength = payload::kMaxPayloadPathLength;
// The longest record: a 16-bit id ("65535"), the longest name, a size
// ("-2147483648"), each followed by its '*'.
inline constexpr std::size_t kMaxManifestRecordBytes = 5 + kMaxManifestFieldLength + 11 + 3;
// The longest manifest: that many of the longest records (18.2 MB).
inline constexpr std::size_t kMaxManifestBytes = kMaxManifestRecords * kMaxManifestRecordBytes;

// String-table blocks hold 16 ids each, block n the ids from 16 * (n - 1):
// block 4096 ends at id 65535, the last id a build sets (--set ID=TEXT).
inline constexpr std::uint16_t kLastStringBlock = 4096;
// What a block's 16 entries can take: each a 16-bit length and at most
// 65,535 UTF-16 units. Anything after them is never read.
inline constexpr std::size_t kMaxStringBlockBytes = 16 * (2 + 2 * 0xFFFF);

// The most of a signature read to tell who signed: a certificate chain
// takes a few kilobytes, and tag grows the entry by an information block.
inline constexpr std::size_t kMaxSignatureBytes = 1u << 20;

}  // namespace varnox::pack
