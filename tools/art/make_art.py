#!/usr/bin/env python3
"""Draws the installer's pictures: the banner (bitmap 130), the splash screen
(bitmap 133) and the application icon (group 5). Run from the repository root;
the outputs are committed, so a build never needs this script."""
import struct

NAVY = (24, 44, 92)
TEAL = (22, 140, 160)
WHITE = (255, 255, 255)


def blend(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def in_v(x, y, w, h, cx, top, height, thickness):
    """True inside a 'V' whose arms meet at (cx, top + height)."""
    if not (top <= y <= top + height):
        return False
    half = (top + height - y) * 0.55
    d = abs(abs(x - cx) - half)
    return d <= thickness


def picture(w, h, v_box):
    cx, top, height, thick = v_box
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            c = blend(NAVY, TEAL, x / max(w - 1, 1) * 0.8 + y / max(h - 1, 1) * 0.2)
            if in_v(x, y, w, h, cx, top, height, thick):
                c = WHITE
            row.append(c)
        rows.append(row)
    return rows


def bmp24(rows):
    h, w = len(rows), len(rows[0])
    stride = (w * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for (r, g, b) in row:
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        pixels += line
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    file_header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(pixels), 0, 0, 14 + 40)
    return file_header + header + pixels


def icon_image(size, bpp):
    rows = picture(size, size, (size / 2, size * 0.18, size * 0.64, max(1.0, size / 10)))
    if bpp == 32:
        palette = b""
        xor = bytearray()
        for row in reversed(rows):
            for (r, g, b) in row:
                xor += bytes((b, g, r, 255))
    else:
        colours = 16 if bpp == 4 else 256
        pal = [NAVY, TEAL, WHITE, blend(NAVY, TEAL, 0.5)] + [blend(NAVY, TEAL, i / (colours - 5)) for i in range(colours - 4)]
        pal = pal[:colours]
        palette = b"".join(bytes((b, g, r, 0)) for (r, g, b) in pal)

        def nearest(c):
            return min(range(len(pal)), key=lambda i: sum((pal[i][k] - c[k]) ** 2 for k in range(3)))

        xor = bytearray()
        for row in reversed(rows):
            idx = [nearest(c) for c in row]
            if bpp == 8:
                line = bytearray(idx)
            else:
                line = bytearray((idx[i] << 4) | idx[i + 1] for i in range(0, size, 2))
            line += b"\0" * ((-len(line)) % 4)
            xor += line
    mask_stride = ((size + 31) // 32) * 4
    mask = b"\0" * (mask_stride * size)  # fully opaque
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bpp, 0, len(xor) + len(mask), 0, 0,
                         (16 if bpp == 4 else 256) if bpp < 32 else 0, 0)
    return header + palette + bytes(xor) + mask


def ico(images):
    count = len(images)
    directory = struct.pack("<HHH", 0, 1, count)
    offset = 6 + 16 * count
    entries, blobs = b"", b""
    for size, bpp, data in images:
        colours = 16 if bpp == 4 else 0
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1, bpp, len(data), offset)
        offset += len(data)
        blobs += data
    return directory + entries + blobs


def main():
    with open("res/banner.bmp", "wb") as f:
        f.write(bmp24(picture(634, 78, (40, 10, 58, 4))))
    with open("res/splash.bmp", "wb") as f:
        f.write(bmp24(picture(425, 208, (212, 30, 148, 9))))
    images = [(s, b, icon_image(s, b)) for s in (48, 32, 16) for b in (4, 8, 32)]
    with open("res/varnox.ico", "wb") as f:
        f.write(ico(images))


if __name__ == "__main__":
    main()
