"""Writes Windows .ico files: 32-bit DIB images with an AND mask, and PNG for 256x256."""

import struct

from png_file import encode_png

# Pixels at least this opaque are "inside" in the AND mask, which is what a
# renderer that ignores the alpha channel uses (Windows before XP). The colour of
# the pixels outside is black: such a renderer XORs it onto the background, and
# black leaves the background as it is. Those pixels are faint edges of dark
# outlines and shadows, so black hardly changes them where alpha is used.
MASK_THRESHOLD = 128


def _dib_image(rows):
    height, width = len(rows), len(rows[0])
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    mask = bytearray()
    mask_stride = ((width + 31) // 32) * 4
    for row in reversed(rows):  # DIBs are stored bottom-up
        bits = bytearray(mask_stride)
        for x, (r, g, b, a) in enumerate(row):
            if a < MASK_THRESHOLD:
                colour.extend((0, 0, 0, a))
                bits[x // 8] |= 0x80 >> (x % 8)
            else:
                colour.extend((b, g, r, a))
        mask.extend(bits)
    return header + bytes(colour) + bytes(mask)


def encode_ico(images):
    """images: top-first RGBA pixel rows per size, each square."""
    blobs = []
    for rows in images:
        size = len(rows)
        blobs.append((size, encode_png(rows) if size >= 256 else _dib_image(rows)))
    directory = struct.pack("<HHH", 0, 1, len(blobs))
    offset = len(directory) + 16 * len(blobs)
    entries = b""
    for size, blob in blobs:
        side = 0 if size >= 256 else size  # 0 stands for 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    return directory + entries + b"".join(blob for _, blob in blobs)
