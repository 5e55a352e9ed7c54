#!/usr/bin/env python3
"""Draws the installer's pictures: the banner across the top of the message
dialog (bitmap 130, 634 x 78), the splash screen (bitmap 133, 425 x 208) and
the application icon (group 5: 48, 32 and 16 pixels at 4, 8 and 32 bits per
pixel). The dialogs are laid out for exactly these sizes.

Run from the repository root:  tools/art/make_art.py
Needs ImageMagick's `convert` and the DejaVu fonts (Debian: imagemagick,
fonts-dejavu-core). The outputs are committed, so a build never runs this.
"""
import struct
import subprocess

NAVY = "#18305c"
TEAL = "#168ca0"
LIGHT = "#f5f5f5"  # the dialog's own background, where the banner meets it
FONT = "DejaVu-Sans"
FONT_BOLD = "DejaVu-Sans-Bold"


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


def convert(arguments, output):
    subprocess.run(["convert", *arguments, output], check=True)


def banner():
    w, h = 634, 78
    convert([
        "-size", f"{w}x{h}", f"xc:{LIGHT}",
        # Soft rings of the mark's colours on the right; the picture's edges
        # stay close to the dialog's background, wherever it is centred.
        "-fill", "#168ca014", "-draw", f"circle {w - 70},{h + 40} {w - 70},{h - 75}",
        "-fill", "#18305c10", "-draw", f"circle {w - 150},{h + 70} {w - 150},{h - 55}",
        "-fill", "#168ca01c", "-draw", f"circle {w - 20},-30 {w - 20},{h - 25}",
        *v_mark(24, 13, 52),
        "-font", FONT_BOLD, "-pointsize", "22", "-fill", NAVY, "-annotate", "+92+40", "Varnox Installer",
        "-font", FONT, "-pointsize", "12", "-fill", "#4a5a70", "-annotate", "+93+60", "Setup",
        "-alpha", "off", "-type", "TrueColor",
    ], "BMP3:res/banner.bmp")


def splash():
    w, h = 425, 208
    convert([
        "-size", f"{w}x{h}", f"gradient:{NAVY}-#10506c",
        "(", "-size", f"{h}x{w}", "gradient:none-#168ca080", "-rotate", "90", ")", "-composite",
        *v_mark(32, 42, 72),
        "-font", FONT_BOLD, "-pointsize", "26", "-fill", "white", "-annotate", "+124+78", "Varnox Installer",
        "-font", FONT, "-pointsize", "13", "-fill", "#d6e6f0", "-annotate", "+125+104", "Preparing setup...",
        # A still progress track: the splash is a picture, not a control.
        "-fill", "#ffffff30", "-draw", f"roundrectangle 32,150 {w - 32},155 2,2",
        "-fill", "#ffffffd0", "-draw", "roundrectangle 32,150 170,155 2,2",
        "-font", FONT, "-pointsize", "10", "-fill", "#a9c4d6", "-annotate", "+32+182",
        "Please wait while the setup files are prepared.",
        "-alpha", "off", "-type", "TrueColor",
    ], "BMP3:res/splash.bmp")


def icon_pixels(size):
    """The mark at |size| pixels as rows of (r, g, b, a), top row first."""
    raw = subprocess.run(
        ["convert", "-size", f"{size * 4}x{size * 4}", "xc:none", *v_mark(0, 0, size * 4),
         "-resize", f"{size}x{size}", "-depth", "8", "rgba:-"],
        check=True, capture_output=True).stdout
    return [[tuple(raw[(y * size + x) * 4:(y * size + x) * 4 + 4]) for x in range(size)] for y in range(size)]


def palette_for(bpp, rows):
    """The standard 16 colours for 4 bits; for 8 bits the picture's own
    colours (most frequent first), padded to 256."""
    if bpp == 4:
        return [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
                (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
                (255, 0, 255), (0, 255, 255), (255, 255, 255)]
    counts = {}
    for row in rows:
        for r, g, b, a in row:
            if a >= 128:
                key = (r & 0xF8, g & 0xF8, b & 0xF8)
                counts[key] = counts.get(key, 0) + 1
    colours = sorted(counts, key=lambda c: -counts[c])[:256]
    return colours + [(0, 0, 0)] * (256 - len(colours))


def icon_image(size, bpp):
    rows = icon_pixels(size)
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):  # 1 = transparent
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    if bpp == 32:
        palette = b""
        xor = bytearray()
        for row in reversed(rows):
            for r, g, b, a in row:
                xor += bytes((b, g, r, a))
    else:
        pal = palette_for(bpp, rows)
        palette = b"".join(bytes((b, g, r, 0)) for (r, g, b) in pal)
        cache = {}

        def nearest(c):
            if c not in cache:
                cache[c] = min(range(len(pal)), key=lambda i: sum((pal[i][k] - c[k]) ** 2 for k in range(3)))
            return cache[c]

        xor = bytearray()
        for row in reversed(rows):
            idx = [0 if a < 128 else nearest((r, g, b)) for r, g, b, a in row]
            if bpp == 8:
                line = bytearray(idx)
            else:
                line = bytearray((idx[i] << 4) | idx[i + 1] for i in range(0, size, 2))
            line += b"\0" * ((-len(line)) % 4)
            xor += line
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bpp, 0, len(xor) + len(mask), 0, 0,
                         (16 if bpp == 4 else 256) if bpp < 32 else 0, 0)
    return header + palette + bytes(xor) + bytes(mask)


def ico(images):
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b"", b""
    for size, bpp, data in images:
        colours = 16 if bpp == 4 else 0
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1, bpp, len(data), offset)
        offset += len(data)
        blobs += data
    return directory + entries + blobs


def main():
    banner()
    splash()
    images = [(s, b, icon_image(s, b)) for s in (48, 32, 16) for b in (4, 8, 32)]
    with open("res/varnox.ico", "wb") as f:
        f.write(ico(images))


if __name__ == "__main__":
    main()
