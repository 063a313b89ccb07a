#!/usr/bin/env python3
"""A stand-in for a paint program: changes an indexed PNG and saves it the
way most paint programs do, to a temporary name renamed over the picture.

standin_editor.py MODE LOG PICTURE
  paint  row 0 to index 7, save; two seconds later row 1 to index 9, save
  shift  row 0 to index 7 and every palette entry moved down by one, save
  wider  two columns of index 5 added on the right, save
  late   as paint's first save, after three seconds
  broken a file that is no picture at all, saved the same way
Each save appends "saved" to LOG once the rename is done."""

import os
import struct
import sys
import tempfile
import time
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, chunks = 8, []
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        chunks.append((kind, data[pos + 8:pos + 8 + length]))
        pos += 12 + length
    header = dict(chunks)[b"IHDR"]
    width, height, depth, colour = struct.unpack(">IIBB", header[:10])
    assert depth == 8 and colour == 3, "not an 8-bit indexed PNG"
    raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    rows, previous = [], bytearray(width)
    for y in range(height):
        line = raw[y * (width + 1):(y + 1) * (width + 1)]
        kind, row = line[0], bytearray(line[1:])
        for x in range(width):
            left = row[x - 1] if x else 0
            up = previous[x]
            corner = previous[x - 1] if x else 0
            if kind == 1:
                row[x] = (row[x] + left) & 255
            elif kind == 2:
                row[x] = (row[x] + up) & 255
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                guess = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                row[x] = (row[x] + guess) & 255
        rows.append(row)
        previous = row
    return dict(chunks)[b"PLTE"], rows


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def save(path, palette, rows, log):
    width, height = len(rows[0]), len(rows)
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
           + chunk(b"PLTE", palette) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
    save_bytes(path, png, log)


def save_bytes(path, data, log):
    handle, temporary = tempfile.mkstemp(dir=os.path.dirname(path), prefix=".save-")
    with os.fdopen(handle, "wb") as f:
        f.write(data)
    os.rename(temporary, path)
    with open(log, "a") as f:
        f.write("saved\n")


def main():
    mode, log, path = sys.argv[1:4]
    palette, rows = read_png(path)
    if mode == "broken":
        time.sleep(0.8)
        save_bytes(path, b"GIF89a and then nothing a paint program would read", log)
        return
    time.sleep(3.0 if mode == "late" else 0.8)
    rows[0] = bytearray([7] * len(rows[0]))
    if mode == "shift":
        palette = palette[3:] + palette[:3]
    if mode == "wider":
        rows = [row + bytearray([5, 5]) for row in rows]
    save(path, palette, rows, log)
    if mode == "paint":
        time.sleep(2.0)
        rows[1] = bytearray([9] * len(rows[1]))
        save(path, palette, rows, log)


main()
