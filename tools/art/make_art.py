#!/usr/bin/env python3
"""Draws the installer's pictures: the banner across the top of the message
dialog (634 x 78) and the splash screen (425 x 208), each at 100 % and at
200 % (drawn again at twice the size, not enlarged), and the application
icon (group 5: 16, 20, 24, 32, 40, 48, 64 and 256 pixels). The windows are
laid out for the 100 % sizes.

What they cost is most of a small installer, so the art is flat (plain and
vertically graded backgrounds, no soft overlays, which cost kilobytes in any
coding) and every picture is reduced to at most 256 colours:
- the banner and splash are written as the installer stores them (res/*.vxp,
  toolkit/picture_format.h): a 16-byte header, then the palette and the
  pixels' indices coded as one raw LZMA stream, which Python's lzma module
  writes with an end mark;
- the icon's images are PNG (8 bits per channel with alpha, as Windows
  wants PNG in an icon, which it reads at any size since Vista, the oldest
  system the installer runs on): 11 KB in all, where 32-bit bitmaps of 16
  to 64 pixels alone took 43 KB. BITMAP_ICON_SIZES names the sizes to write
  as 32-bit bitmaps instead, should a consumer need them.

Run from the repository root:  tools/art/make_art.py
Needs ImageMagick's `convert` and the DejaVu fonts (Debian: imagemagick,
fonts-dejavu-core). The outputs are committed, so a build never runs this;
the same run writes the same bytes.
"""
import lzma
import struct
import subprocess
import zlib

NAVY = "#18305c"
TEAL = "#168ca0"
LIGHT = "#f5f5f5"  # the dialog's own background, where the banner meets it
FONT = "DejaVu-Sans"
FONT_BOLD = "DejaVu-Sans-Bold"
BANNER = (634, 78)
SPLASH = (425, 208)
ICON_SIZES = (16, 20, 24, 32, 40, 48, 64, 256)
BITMAP_ICON_SIZES = ()
# The coder's model as the packer sets it (lc 3, lp 0, pb 0).
LZMA_LITERAL_CONTEXT, LZMA_LITERAL_POSITION, LZMA_POSITION = 3, 0, 0


def v_mark(x, y, size):
    """Draw commands for the mark: a white V in a rounded navy-to-teal tile
    whose top-left corner is (x, y)."""
    s = size
    arm = s * 0.17
    top, bottom = y + s * 0.24, y + s * 0.78
    left, right, middle = x + s * 0.2, x + s * 0.8, x + s / 2
    points = [(left, top), (left + arm, top), (middle, bottom - arm * 1.25), (right - arm, top), (right, top),
              (middle + arm * 0.55, bottom), (middle - arm * 0.55, bottom)]
    polygon = " ".join(f"{px:.1f},{py:.1f}" for px, py in points)
    return [
        "-fill", NAVY, "-draw", f"roundrectangle {x},{y} {x + s - 1},{y + s - 1} {s * 0.18:.1f},{s * 0.18:.1f}",
        "-fill", TEAL, "-draw", f"polygon {x + s * 0.45:.1f},{y + s - 1} {x + s - 1},{y + s * 0.45:.1f} "
                                f"{x + s - 1},{y + s - 1}",
        "-fill", "white", "-draw", f"polygon {polygon}",
    ]


def pixels(arguments, width, height):
    """The picture the convert |arguments| draw, reduced to at most 256
    colours (without dithering, which would cost more than it shows), as
    rows of blue, green and red bytes, top row first."""
    raw = subprocess.run(["convert", *arguments, "-alpha", "off", "+dither", "-colors", "256", "-depth", "8", "bgr:-"],
                         check=True, capture_output=True).stdout
    assert len(raw) == width * height * 3, (len(raw), width, height)
    return raw


def banner(scale):
    w, h = BANNER[0] * scale, BANNER[1] * scale
    s = scale
    return pixels([
        "-size", f"{w}x{h}", f"xc:{LIGHT}",
        *v_mark(24 * s, 13 * s, 52 * s),
        "-font", FONT_BOLD, "-pointsize", f"{22 * s}", "-fill", NAVY, "-annotate", f"+{92 * s}+{40 * s}",
        "Varnox Installer",
        "-font", FONT, "-pointsize", f"{12 * s}", "-fill", "#4a5a70", "-annotate", f"+{93 * s}+{60 * s}", "Setup",
    ], w, h)


def splash(scale):
    """The splash picture. It shows no progress: the window draws a real
    progress bar below it."""
    w, h = SPLASH[0] * scale, SPLASH[1] * scale
    s = scale
    return pixels([
        "-size", f"{w}x{h}", f"gradient:{NAVY}-#10506c",
        *v_mark(32 * s, 42 * s, 72 * s),
        "-font", FONT_BOLD, "-pointsize", f"{26 * s}", "-fill", "white", "-annotate", f"+{124 * s}+{78 * s}",
        "Varnox Installer",
        "-font", FONT, "-pointsize", f"{13 * s}", "-fill", "#d6e6f0", "-annotate", f"+{125 * s}+{104 * s}",
        "Preparing setup...",
        "-font", FONT, "-pointsize", f"{10 * s}", "-fill", "#a9c4d6", "-annotate", f"+{32 * s}+{170 * s}",
        "Please wait while the setup files are prepared.",
    ], w, h)


def stored_picture(width, height, rows):
    """The installer's stored form of a picture with a palette
    (toolkit/picture_format.h): colours in the order they first appear."""
    index_of, palette, indices = {}, bytearray(), bytearray()
    for at in range(0, len(rows), 3):
        colour = rows[at:at + 3]
        if colour not in index_of:
            index_of[colour] = len(index_of)
            palette += colour
        indices.append(index_of[colour])
    colours = len(index_of)
    assert colours <= 256, colours
    decoded = bytes(palette + indices)
    dictionary = max(len(decoded), 4096)
    coded = lzma.compress(decoded, format=lzma.FORMAT_RAW, filters=[{
        "id": lzma.FILTER_LZMA1, "preset": 9 | lzma.PRESET_EXTREME, "dict_size": dictionary,
        "lc": LZMA_LITERAL_CONTEXT, "lp": LZMA_LITERAL_POSITION, "pb": LZMA_POSITION}])
    properties = bytes([(LZMA_POSITION * 5 + LZMA_LITERAL_POSITION) * 9 + LZMA_LITERAL_CONTEXT])
    properties += struct.pack("<I", dictionary)
    header = b"VXPC" + struct.pack("<HHBBxxI", width, height, 2, colours - 1, len(decoded))
    return header + properties + coded


def icon_pixels(size):
    """The mark at |size| pixels, drawn at four times the size and reduced,
    in at most 256 colours with alpha, as (r, g, b, a) pixels, top row
    first; the fully transparent ones all (0, 0, 0, 0)."""
    raw = subprocess.run(
        ["convert", "-size", f"{size * 4}x{size * 4}", "xc:none", *v_mark(0, 0, size * 4),
         "-resize", f"{size}x{size}", "+dither", "-colors", "256", "-depth", "8", "rgba:-"],
        check=True, capture_output=True).stdout
    pixels_ = [raw[at:at + 4] for at in range(0, len(raw), 4)]
    return [p if p[3] else b"\0\0\0\0" for p in pixels_]


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def icon_png(size):
    """An icon image as PNG: 8 bits per channel with alpha, the one form
    Windows takes in an icon; rows unfiltered, which codes the icon's few
    colours smallest."""
    pixels_ = icon_pixels(size)
    rows = b"".join(b"\0" + b"".join(pixels_[y * size:(y + 1) * size]) for y in range(size))
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + png_chunk(b"IDAT", zlib.compress(rows, 9)) + png_chunk(b"IEND", b""))


def icon_bitmap(size):
    """A 32-bit icon image: header, colour rows bottom row first, then the
    mask rows (1 = transparent)."""
    pixels_ = icon_pixels(size)
    rows = [pixels_[y * size:(y + 1) * size] for y in range(size)]
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, pixel in enumerate(row):
            if pixel[3] < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    colour = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            colour += bytes((b, g, r, a))
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return header + bytes(colour) + bytes(mask)


def ico(images):
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b"", b""
    for size, data in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        blobs += data
    return directory + entries + blobs


def main():
    for name, draw, (width, height) in (("banner", banner, BANNER), ("splash", splash, SPLASH)):
        for scale in (1, 2):
            picture = stored_picture(width * scale, height * scale, draw(scale))
            with open(f"res/{name}-{scale}x.vxp", "wb") as f:
                f.write(picture)
    images = [(size, icon_bitmap(size) if size in BITMAP_ICON_SIZES else icon_png(size)) for size in ICON_SIZES]
    with open("res/varnox.ico", "wb") as f:
        f.write(ico(images))


if __name__ == "__main__":
    main()
