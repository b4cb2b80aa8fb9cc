#!/usr/bin/env bash
# Builds the picture walks' and readers' fuzz target with clang and libFuzzer and runs it for a
# bounded time. Usage: scripts/fuzz-picture.sh [seconds] (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}

source scripts/lib/fuzz_build.sh
fuzz_build picture_fuzz

# Seeds: a small picture of every format the intake reads (JPEGs, PNGs with
# text and compressed text, a GIF, an icon of a PNG and of a bitmap, a BMP, a PPM) and some
# it refuses (an SVG, a gzipped one); PNGs whose pixel data goes on past their rows with
# 32 MiB more (one pixel, interlaced, palette, 16 bits, a million pixels, in an icon), whose
# decode the target holds to the rows their header declares.
corpus="$build_dir/picture-fuzz-corpus"
mkdir -p "$corpus"
python3 - "$corpus" <<'PY'
import struct, sys, zlib, gzip
out = sys.argv[1]
def chunk(t, body):
    return struct.pack('>I', len(body)) + t + body + struct.pack('>I', zlib.crc32(t + body) & 0xffffffff)
def png(w, h, depth=8, colour=2, extra=b'', px=b'\xff\x00\x00'):
    raw = (b'\0' + px * w) * h
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, depth, colour, 0, 0, 0))
            + extra + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
def gif(sw, sh, f=1):
    return (b'GIF89a' + struct.pack('<HHBBB', sw, sh, 0x80, 0, 0) + b'\xff\0\0\0\0\xff' +
            b'\x2c' + struct.pack('<HHHHB', 0, 0, f, f, 0) + b'\x02\x02\x44\x01\x00\x3b')
def ico(declared, held):
    return struct.pack('<HHHBBBBHHII', 0, 1, 1, declared, declared, 0, 0, 1, 32, len(held), 22) + held
bmp_info = struct.pack('<IiiHHIIiiII', 40, 4, 8, 1, 32, 0, 0, 0, 0, 0, 0) + b'\0\0\xff\xff' * 16 + b'\0' * 16
bmp = b'BM' + struct.pack('<IHHI', 14 + len(bmp_info), 0, 0, 54) + bmp_info
svg = b'<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg" width="64" height="64"><rect width="9" height="9"/></svg>'
seeds = {
    'png_rgb': png(4, 3),
    'png_rgba16': png(2, 2, 16, 6, px=b'\x10\x00\x80\x00\xf0\x00\xff\xff'),
    'png_palette': png(3, 3, 8, 3, chunk(b'PLTE', b'\xff\0\0\0\xff\0') + chunk(b'tRNS', b'\x80'), b'\x01'),
    'png_text': png(4, 4, extra=chunk(b'tEXt', b'Comment\0hello') + chunk(b'zTXt', b'Comment\0\0' + zlib.compress(b'a' * 5000)) +
                    chunk(b'iTXt', b'XML\0\x01\0\0\0' + zlib.compress(b'b' * 3000)) + chunk(b'iCCP', b'p\0\0' + zlib.compress(b'c' * 500))),
    'gif': gif(2, 2, 2),
    'gif_screen': gif(300, 300, 1),
    'ico_png': ico(4, png(4, 4)),
    'ico_large': ico(0, png(256, 256, 1, 0, px=b'')),
    'ico_bmp': ico(4, bmp_info),
    'bmp': bmp,
    'ppm': b'P6\n# a comment\n2 2\n255\n' + b'\xff\0\0' * 4,
    'pgm': b'P2 2 2 15 0 5 10 15',
    'svg': svg,
    'svgz': gzip.compress(svg),
}
def bomb(w, h, depth=8, colour=2, px=b'\xff\x00\x00', interlaced=False, extra=32 << 20):
    if interlaced:
        passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
        raw = b''.join((b'\0' + px * ((w - sx + dx - 1) // dx)) * ((h - sy + dy - 1) // dy)
                       for sx, sy, dx, dy in passes if sx < w and sy < h)
    else:
        raw = (b'\0' + px * w) * h
    z = zlib.compressobj(9)
    data = z.compress(raw)
    zeros = bytes(1 << 20)
    for _ in range(extra >> 20):
        data += z.compress(zeros)
    data += z.flush()
    head = chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, depth, colour, 0, 0, 1 if interlaced else 0))
    if colour == 3:
        head += chunk(b'PLTE', b'\x20\x40\x80\xff\0\0')
    idat = b''.join(chunk(b'IDAT', data[i:i + 8192]) for i in range(0, len(data), 8192))
    return b'\x89PNG\r\n\x1a\n' + head + idat + chunk(b'IEND', b'')
seeds.update({
    'png_bomb_1x1': bomb(1, 1),
    'png_bomb_1x1_interlaced': bomb(1, 1, interlaced=True),
    'png_bomb_interlaced': bomb(37, 21, interlaced=True),
    'png_bomb_palette': bomb(16, 16, 8, 3, b'\x01'),
    'png_bomb_16bit': bomb(2, 2, 16, 6, b'\x10\x00\x80\x00\xf0\x00\xff\xff'),
    'png_bomb_after_a_million_pixels': bomb(1024, 1024, 8, 0, b'\x80', extra=16 << 20),
    'ico_png_bomb': ico(16, bomb(16, 16, 8, 6, b'\x10\x80\xf0\xc0')),
})
for name, data in seeds.items():
    with open(f'{out}/{name}', 'wb') as f:
        f.write(data)
PY
# Two 16 x 16 JPEGs as Qt's encoder writes them, baseline and progressive.
echo '/9j/4AAQSkZJRgABAQEAZABkAAD/2wBDAA0JCgsKCA0LCgsODg0PEyAVExISEyccHhcgLikxMC4pLSwzOko+MzZGNywtQFdBRkxOUlNSMj5aYVpQYEpRUk//2wBDAQ4ODhMREyYVFSZPNS01T09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT0//wAARCAAQABADASIAAhEBAxEB/8QAHwAAAQUBAQEBAQEAAAAAAAAAAAECAwQFBgcICQoL/8QAtRAAAgEDAwIEAwUFBAQAAAF9AQIDAAQRBRIhMUEGE1FhByJxFDKBkaEII0KxwRVS0fAkM2JyggkKFhcYGRolJicoKSo0NTY3ODk6Q0RFRkdISUpTVFVWV1hZWmNkZWZnaGlqc3R1dnd4eXqDhIWGh4iJipKTlJWWl5iZmqKjpKWmp6ipqrKztLW2t7i5usLDxMXGx8jJytLT1NXW19jZ2uHi4+Tl5ufo6erx8vP09fb3+Pn6/8QAHwEAAwEBAQEBAQEBAQAAAAAAAAECAwQFBgcICQoL/8QAtREAAgECBAQDBAcFBAQAAQJ3AAECAxEEBSExBhJBUQdhcRMiMoEIFEKRobHBCSMzUvAVYnLRChYkNOEl8RcYGRomJygpKjU2Nzg5OkNERUZHSElKU1RVVldYWVpjZGVmZ2hpanN0dXZ3eHl6goOEhYaHiImKkpOUlZaXmJmaoqOkpaanqKmqsrO0tba3uLm6wsPExcbHyMnK0tPU1dbX2Nna4uPk5ebn6Onq8vP09fb3+Pn6/9oADAMBAAIRAxEAPwDlbXTuny1sWundPlrWtdO6fLWxa6d0+WuavjvMeVZjtqf/2Q==' | base64 -d >"$corpus/jpeg_baseline"
echo '/9j/4AAQSkZJRgABAQEAZABkAAD/2wBDAA0JCgsKCA0LCgsODg0PEyAVExISEyccHhcgLikxMC4pLSwzOko+MzZGNywtQFdBRkxOUlNSMj5aYVpQYEpRUk//2wBDAQ4ODhMREyYVFSZPNS01T09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT0//wgARCAAQABADASIAAhEBAxEB/8QAFQABAQAAAAAAAAAAAAAAAAAABAX/xAAVAQEBAAAAAAAAAAAAAAAAAAAAA//aAAwDAQACEAMQAAABlMWyT//EABYQAAMAAAAAAAAAAAAAAAAAAAACA//aAAgBAQABBQJZizFmLM//xAAVEQEBAAAAAAAAAAAAAAAAAAAEAP/aAAgBAwEBPwEqL//EABYRAAMAAAAAAAAAAAAAAAAAAAACA//aAAgBAgEBPwF7n//EABQQAQAAAAAAAAAAAAAAAAAAACD/2gAIAQEABj8CH//EABUQAQEAAAAAAAAAAAAAAAAAAABh/9oACAEBAAE/IZJJJP/aAAwDAQACAAMAAAAQD//EABYRAAMAAAAAAAAAAAAAAAAAAAAhMf/aAAgBAwEBPxCbP//EABURAQEAAAAAAAAAAAAAAAAAAABh/9oACAECAQE/ELP/xAAVEAEBAAAAAAAAAAAAAAAAAAAAMf/aAAgBAQABPxCJEiRP/9k=' | base64 -d >"$corpus/jpeg_progressive"

# Progressive JPEGs of a flat picture put together scan by scan (as the tests'
# progressive_jpeg.h does): the usual scripts, many refinements up to the scans' work bound
# and past it, at 8192 x 8192 and smaller, the work bound's files.
python3 - "$corpus" <<'PY'
import struct, sys
out = sys.argv[1]
def segment(marker, body):
    return b'\xff' + bytes([marker]) + struct.pack('>H', len(body) + 2) + body
class Bits:
    def __init__(self): self.out = bytearray(); self.byte = 0; self.used = 0
    def put(self, value, count):
        for i in range(count - 1, -1, -1):
            self.byte = (self.byte << 1) | ((value >> i) & 1); self.used += 1
            if self.used == 8:
                self.out.append(self.byte)
                if self.byte == 0xff: self.out.append(0)
                self.byte = 0; self.used = 0
    def finish(self):
        while self.used: self.put(1, 1)
        return bytes(self.out)
def make(width, height, comps, scans):
    data = bytearray(b'\xff\xd8') + segment(0xdb, b'\0' + b'\x01' * 64)
    sof = struct.pack('>BHHB', 8, height, width, len(comps))
    for i, (h, v) in enumerate(comps): sof += bytes([i + 1, (h << 4) | v, 0])
    data += segment(0xc2, sof)
    data += segment(0xc4, b'\x00' + bytes([1] + [0] * 15) + b'\x00')
    data += segment(0xc4, b'\x10' + bytes([0, 0, 0, 15] + [0] * 12) + bytes(r << 4 for r in range(15)))
    hmax = max(h for h, v in comps); vmax = max(v for h, v in comps)
    mx = -(-width // (8 * hmax)); my = -(-height // (8 * vmax))
    for (cs, ss, se, ah, al) in scans:
        data += segment(0xda, bytes([len(cs)]) + b''.join(bytes([c + 1, 0]) for c in cs) + bytes([ss, se, (ah << 4) | al]))
        if len(cs) == 1:
            h, v = comps[cs[0]]
            blocks = -(-(-(-width * h // hmax)) // 8) * -(-(-(-height * v // vmax)) // 8)
        else:
            blocks = sum(mx * my * comps[c][0] * comps[c][1] for c in cs)
        bits = Bits()
        if ss == 0:
            data += b'\x00' * (blocks // 8) + (bits.put(0, blocks % 8) or bits.finish())
            continue
        left = blocks
        while left > 0:
            run = min(left, 32767); r = run.bit_length() - 1
            bits.put(r, 4)
            if r: bits.put(run - (1 << r), r)
            left -= run
        data += bits.finish()
    return bytes(data + b'\xff\xd9')
grey = [(1, 1)]; yuv = [(2, 2), (1, 1), (1, 1)]
std1 = [([0], 0, 0, 0, 1), ([0], 1, 5, 0, 2), ([0], 6, 63, 0, 2), ([0], 1, 63, 2, 1), ([0], 0, 0, 1, 0), ([0], 1, 63, 1, 0)]
std3 = [([0, 1, 2], 0, 0, 0, 1), ([0], 1, 5, 0, 2), ([2], 1, 63, 0, 1), ([1], 1, 63, 0, 1), ([0], 6, 63, 0, 2),
        ([0], 1, 63, 2, 1), ([0, 1, 2], 0, 0, 1, 0), ([2], 1, 63, 1, 0), ([1], 1, 63, 1, 0), ([0], 1, 63, 1, 0)]
refine = ([0], 1, 63, 1, 0)
seeds = {
    'jpeg_8192_grey_64_refinements': make(8192, 8192, grey, std1 + [refine] * 58),
    'jpeg_8192_grey_at_bound': make(8192, 8192, grey, std1 + [refine] * 6 + [([0], 1, 39, 1, 0)]),
    'jpeg_8192_420_64_refinements': make(8192, 8192, yuv, std3 + [refine] * 54),
    'jpeg_2048_420_at_bound': make(2048, 2048, yuv, std3 + [refine] * 9),
    'jpeg_1920x1080_colour_refinements': make(1920, 1080, yuv, std3 + [([1], 1, 63, 1, 0)] * 40),
    'jpeg_333_grey_dc_refinements': make(333, 333, grey, std1 + [([0], 0, 0, 1, 0)] * 40),
}
for name, data in seeds.items():
    with open(f'{out}/{name}', 'wb') as f: f.write(data)
PY

# Qt loads the font configuration as it starts; its caches live to the process end.
export LSAN_OPTIONS=${LSAN_OPTIONS:-"suppressions=$PWD/scripts/lsan.supp print_suppressions=0"}
export ASAN_OPTIONS=${ASAN_OPTIONS:-"fast_unwind_on_malloc=0"}
"$build_dir/bench/common/picture_fuzz" -max_total_time="$seconds" -max_len=1048576 -timeout=20 \
  -rss_limit_mb=3072 -print_final_stats=1 "$corpus"
