#!/usr/bin/python3
# Makes app/tilemint.ico, the window program's icon: the centre square of
# samples/nature/LadyBird.jpg at 32 x 32, one image of 24 bits per pixel
# (BMP rows bottom-up, blue-green-red, padded to 4 bytes) with an all-clear
# AND mask. Debian's python3-pil decodes and scales; the icon bytes are
# written here. Run from the top of the tree: tools/make-app-icon.py
import struct
from PIL import Image

SIDE = 32
photo = Image.open("samples/nature/LadyBird.jpg").convert("RGB")
w, h = photo.size
edge = min(w, h)
left, top = (w - edge) // 2, (h - edge) // 2
square = photo.crop((left, top, left + edge, top + edge)).resize((SIDE, SIDE), Image.LANCZOS)

xor_row = (SIDE * 3 + 3) // 4 * 4
and_row = (SIDE + 31) // 32 * 4
pixels = bytearray()
for y in reversed(range(SIDE)):
    row = bytearray()
    for x in range(SIDE):
        r, g, b = square.getpixel((x, y))
        row += bytes((b, g, r))
    pixels += row + bytes(xor_row - len(row))
mask = bytes(and_row * SIDE)  # every pixel opaque

header = struct.pack("<IiiHHIIiiII", 40, SIDE, 2 * SIDE, 1, 24, 0, len(pixels) + len(mask), 0, 0, 0, 0)
image = header + pixels + mask
directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIDE, SIDE, 0, 0, 1, 24, len(image), 6 + 16)
with open("app/tilemint.ico", "wb") as out:
    out.write(directory + image)
