/*
 * Turns the bytes of a PNG into unpadded 8-bit RGBA rows, or throws PackError at the first thing
 * it refuses. One pass over the chunks checks each and gathers the header, the palette, the
 * transparent colour and the joined compressed data. That data is then inflated into a buffer
 * sized from the header, the row filters are undone in place, and every pixel is widened or
 * narrowed to four bytes. The order matters: the inflated size and the filter step both follow
 * from header fields, and a row can be unfiltered only after the row above it.
 */
#include "tools/pack/codecs/png_decoding.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "tools/pack/base/pack_error.h"

namespace varnox::pack {

namespace {

// The PNG format's limit on a chunk's length.
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFFu;

std::uint32_t BigEndian(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
         static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

struct Header {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int depth = 0;
  int colourType = 0;
  int channels = 0;
};

// The channels of each colour type, and the depths it may have.
int ChannelsOf(int colourType, int depth) {
  // Zero channels marks a colour type and depth that do not go together; DecodePng refuses the
  // file on it. A palette pixel counts as one channel, its index.
  const auto one = [depth](std::initializer_list<int> allowed) {
    return std::find(allowed.begin(), allowed.end(), depth) != allowed.end();
  };
  switch (colourType) {
    case 0: return one({1, 2, 4, 8, 16}) ? 1 : 0;  // grey
    case 2: return one({8, 16}) ? 3 : 0;           // RGB
    case 3: return one({1, 2, 4, 8}) ? 1 : 0;      // palette
    case 4: return one({8, 16}) ? 2 : 0;           // grey and alpha
    case 6: return one({8, 16}) ? 4 : 0;           // RGBA
    default: return 0;
  }
}

// Picks the neighbour closest to left + up - upLeft; on a tie left wins over up, and up over
// upLeft, an order the decoder must share with the encoder. With left 10, up 20 and upLeft 15 the
// estimate is 15, the distances are 5, 5 and 0, and the result is upLeft.
int Paeth(int left, int up, int upLeft) {
  const int estimate = left + up - upLeft;
  const int toLeft = std::abs(estimate - left);
  const int toUp = std::abs(estimate - up);
  const int toUpLeft = std::abs(estimate - upLeft);
  if (toLeft <= toUp && toLeft <= toUpLeft) return left;
  return toUp <= toUpLeft ? up : upLeft;
}

// Inflates the zlib stream into exactly |out|'s size: a stream that ends
// before, runs on past it or is damaged is refused.
void Inflate(const std::vector<std::uint8_t>& stream, std::vector<std::uint8_t>& out, const std::string& where) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw PackError(where + "the PNG decoder could not start (memory)");
  // Taken only after inflateInit succeeded, so inflateEnd runs on every way out, the throws
  // included.
  const std::unique_ptr<z_stream, int (*)(z_stream*)> owner(&z, inflateEnd);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&z, Z_FINISH);
  // Both conditions are needed: the stream's end proves its checksum matched, and a full buffer
  // proves that no pixel was left unwritten.
  if (status == Z_STREAM_END && z.avail_out == 0) return;
  // Z_BUF_ERROR means no further progress was possible: with the input used up the data is too
  // short, and with input left over the output was full first.
  if (status == Z_STREAM_END || (status == Z_BUF_ERROR && z.avail_in == 0)) {
    throw PackError(where + "the PNG's image data ends before its pixels do");
  }
  if (status == Z_BUF_ERROR) throw PackError(where + "the PNG's image data holds more than its pixels");
  throw PackError(where + "the PNG's image data is damaged (" + (z.msg ? z.msg : "inflate failed") + ")");
}

}  // namespace

RgbaPicture DecodePng(std::span<const std::uint8_t> file, int width, int height, const std::string& where) {
  if (file.size() < sizeof kPngSignature || !std::equal(std::begin(kPngSignature), std::end(kPngSignature), file.begin())) {
    throw PackError(where + "not a PNG file");
  }
  Header header;
  bool seenHeader = false;
  bool seenEnd = false;
  std::vector<std::uint8_t> palette;  // RGBA, as tRNS completes it
  std::vector<std::uint8_t> transparent;  // tRNS of a grey or RGB picture: the colour that is transparent
  std::vector<std::uint8_t> data;
  std::size_t at = sizeof kPngSignature;
  while (!seenEnd) {
    // 12 bytes is the least a chunk takes: length, type and CRC, 4 each. |at| never passes the
    // file's end, so the subtraction cannot wrap.
    if (file.size() - at < 12) throw PackError(where + "the PNG ends before its last chunk (IEND)");
    const std::uint32_t length = BigEndian(&file[at]);
    const std::uint8_t* type = &file[at + 4];
    // Compared by subtraction, since adding |length| to an offset could wrap where size_t is 32
    // bits. The limit also keeps 4 + length and 12 + length within 32 bits.
    if (length > kMaxChunkLength || file.size() - at - 12 < length) {
      throw PackError(where + "a PNG chunk runs past the end of the file");
    }
    const std::uint8_t* content = &file[at + 8];
    const std::uint32_t crc = BigEndian(content + length);
    // The CRC covers the type and the content but not the length field, hence 4 + length bytes
    // from |type|.
    if (crc32(crc32(0, Z_NULL, 0), type, 4 + length) != crc) {
      throw PackError(where + "the PNG's " + std::string(reinterpret_cast<const char*>(type), 4) +
                      " chunk fails its CRC (damaged)");
    }
    const std::string name(reinterpret_cast<const char*>(type), 4);
    at += 12 + length;
    // With the header forced to come first, the branches below can rely on its colour type.
    if (!seenHeader && name != "IHDR") throw PackError(where + "the PNG does not start with its header (IHDR)");
    if (name == "IHDR") {
      if (seenHeader || length != 13) throw PackError(where + "the PNG's header (IHDR) is malformed");
      seenHeader = true;
      header.width = BigEndian(content);
      header.height = BigEndian(content + 4);
      header.depth = content[8];
      header.colourType = content[9];
      header.channels = ChannelsOf(header.colourType, header.depth);
      if (header.channels == 0 || content[10] != 0 || content[11] != 0) {
        throw PackError(where + "a PNG of colour type " + std::to_string(header.colourType) + " at " +
                        std::to_string(header.depth) + " bits, which the format does not have");
      }
      if (content[12] != 0) {
        throw PackError(where + "an interlaced PNG; save it without interlacing (convert -interlace none)");
      }
      if (header.width != static_cast<std::uint32_t>(width) || header.height != static_cast<std::uint32_t>(height)) {
        throw PackError(where + "the picture is " + std::to_string(header.width) + " x " +
                        std::to_string(header.height) + " pixels; it must be " + std::to_string(width) + " x " +
                        std::to_string(height));
      }
    } else if (name == "PLTE") {
      // The palette must come once and before any image data; 256 entries is as many as an 8-bit
      // index can reach.
      if (length == 0 || length % 3 != 0 || length / 3 > 256 || !palette.empty() || !data.empty()) {
        throw PackError(where + "the PNG's palette (PLTE) is malformed");
      }
      for (std::uint32_t i = 0; i < length; i += 3) palette.insert(palette.end(), {content[i], content[i + 1], content[i + 2], 255});
    } else if (name == "tRNS") {
      if (header.colourType == 3) {
        // tRNS may hold fewer alphas than the palette has colours; the entries past its end keep
        // the 255 that PLTE gave them.
        if (palette.empty() || length > palette.size() / 4) throw PackError(where + "the PNG's tRNS chunk is malformed");
        for (std::uint32_t i = 0; i < length; ++i) palette[4 * i + 3] = content[i];
      } else if ((header.colourType == 0 && length == 2) || (header.colourType == 2 && length == 6)) {
        transparent.assign(content, content + length);
      } else {
        throw PackError(where + "the PNG's tRNS chunk is malformed");
      }
    } else if (name == "IDAT") {
      // One zlib stream may be split over several IDAT chunks at any byte, so the pieces are
      // joined before inflating.
      data.insert(data.end(), content, content + length);
    } else if (name == "IEND") {
      seenEnd = true;
    } else if (!(type[0] & 0x20)) {
      throw PackError(where + "the PNG has a critical chunk (" + name + ") this packer does not know");
    }
  }
  if (data.empty()) throw PackError(where + "the PNG has no image data (IDAT)");
  if (header.colourType == 3 && palette.empty()) throw PackError(where + "a palette PNG without its palette (PLTE)");

  const std::size_t bitsPerPixel = static_cast<std::size_t>(header.channels) * static_cast<std::size_t>(header.depth);
  // Rows are padded to whole bytes: 10 pixels at 1 bit take (10 + 7) / 8 = 2 bytes.
  const std::size_t stride = (header.width * bitsPerPixel + 7) / 8;
  // Below 8 bits a pixel the filters work on whole bytes, so the step is 1; RGBA at 16 bits gives
  // 8.
  const std::size_t step = std::max<std::size_t>(1, bitsPerPixel / 8);  // the filters' "byte to the left"
  // Each row is preceded by one byte naming its filter, hence stride + 1.
  std::vector<std::uint8_t> raw((stride + 1) * header.height);
  Inflate(data, raw, where);

  // Unfiltered in place, each row against the one before.
  for (std::uint32_t y = 0; y < header.height; ++y) {
    std::uint8_t* row = &raw[y * (stride + 1)];
    const std::uint8_t* up = y ? &raw[(y - 1) * (stride + 1) + 1] : nullptr;
    const std::uint8_t filter = row[0];
    std::uint8_t* line = row + 1;
    for (std::size_t x = 0; x < stride; ++x) {
      // Neighbours outside the picture count as 0. Those inside have already been restored,
      // because rows run downwards and bytes left to right.
      const int left = x >= step ? line[x - step] : 0;
      const int above = up ? up[x] : 0;
      const int upLeft = up && x >= step ? up[x - step] : 0;
      int predicted = 0;
      switch (filter) {
        case 0: predicted = 0; break;
        case 1: predicted = left; break;
        case 2: predicted = above; break;
        case 3: predicted = (left + above) / 2; break;
        case 4: predicted = Paeth(left, above, upLeft); break;
        default: throw PackError(where + "a PNG row with filter " + std::to_string(filter) + ", which the format does not have");
      }
      // The sum is kept modulo 256, as the filters define it: 250 with a prediction of 10 gives 4.
      line[x] = static_cast<std::uint8_t>(line[x] + predicted);
    }
  }

  RgbaPicture picture{width, height, {}};
  picture.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  const int maxSample = (1 << header.depth) - 1;
  for (std::uint32_t y = 0; y < header.height; ++y) {
    const std::uint8_t* line = &raw[y * (stride + 1) + 1];
    // The |channel|th sample of pixel |x|, at the file's depth.
    const auto sample = [&](std::uint32_t x, int channel) -> int {
      const std::size_t index = static_cast<std::size_t>(x) * static_cast<std::size_t>(header.channels) +
                                static_cast<std::size_t>(channel);
      if (header.depth == 16) return line[2 * index] << 8 | line[2 * index + 1];
      if (header.depth == 8) return line[index];
      const std::size_t bit = index * static_cast<std::size_t>(header.depth);
      // Samples are packed from the high bit down: at depth 2, sample 1 starts at bit 2 and is
      // shifted right by 8 - 2 - 2 = 4.
      return (line[bit / 8] >> (8 - header.depth - bit % 8)) & maxSample;
    };
    // Scaled so that the largest sample becomes 255: at 4 bits, 7 gives 7 * 255 / 15 = 119. A
    // 16-bit sample keeps its high byte.
    const auto eight = [&](int value) { return static_cast<std::uint8_t>(header.depth == 16 ? value >> 8 : value * 255 / maxSample); };
    for (std::uint32_t x = 0; x < header.width; ++x) {
      std::uint8_t* out = &picture.pixels[(static_cast<std::size_t>(y) * header.width + x) * 4];
      switch (header.colourType) {
        case 0: {
          const int grey = sample(x, 0);
          out[0] = out[1] = out[2] = eight(grey);
          // Compared at the file's own depth, before narrowing, so 16-bit greys that differ only
          // in their low byte are not mistaken for the transparent one.
          out[3] = transparent.size() == 2 && grey == (transparent[0] << 8 | transparent[1]) ? 0 : 255;
          break;
        }
        case 2: {
          const int r = sample(x, 0), g = sample(x, 1), b = sample(x, 2);
          out[0] = eight(r);
          out[1] = eight(g);
          out[2] = eight(b);
          const bool clear = transparent.size() == 6 && r == (transparent[0] << 8 | transparent[1]) &&
                             g == (transparent[2] << 8 | transparent[3]) && b == (transparent[4] << 8 | transparent[5]);
          out[3] = clear ? 0 : 255;
          break;
        }
        case 3: {
          const auto index = static_cast<std::size_t>(sample(x, 0));
          // The depth can allow more indices than the palette has entries: 4 bits reach 15 even
          // when PLTE lists 10 colours.
          if (index >= palette.size() / 4) throw PackError(where + "a PNG pixel names a colour its palette lacks");
          std::memcpy(out, &palette[4 * index], 4);
          break;
        }
        case 4:
          out[0] = out[1] = out[2] = eight(sample(x, 0));
          out[3] = eight(sample(x, 1));
          break;
        // Only colour type 6 arrives here, as ChannelsOf gave 0 for types outside the five; its
        // samples are already in RGBA order.
        default:
          for (int channel = 0; channel < 4; ++channel) out[channel] = eight(sample(x, channel));
          break;
      }
    }
  }
  return picture;
}

}  // namespace varnox::pack
