#!/usr/bin/env bash
# Builds the WAV reader's fuzz target with clang and libFuzzer and runs it for a bounded
# time. Usage: scripts/fuzz-wav.sh [seconds] (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}

source scripts/lib/fuzz_build.sh
fuzz_build wav_fuzz

# Seeds: the shipped test sound's header with a few samples, other formats, odd and
# unknown chunks, and damaged headers.
corpus="$build_dir/wav-fuzz-corpus"
mkdir -p "$corpus"
python3 - "$corpus" <<'PY'
import struct, sys
out = sys.argv[1]
def chunk(cid, body, size=None):
    data = cid + struct.pack('<I', len(body) if size is None else size) + body
    return data + (b'\0' if len(body) % 2 else b'')
def fmt(tag, ch, rate, bits, extra=None):
    align = ch * bits // 8
    body = struct.pack('<HHIIHH', tag, ch, rate, rate * align, align, bits)
    if extra is not None:
        body += struct.pack('<H', len(extra)) + extra
    return chunk(b'fmt ', body)
def riff(*chunks, form=b'WAVE'):
    body = form + b''.join(chunks)
    return b'RIFF' + struct.pack('<I', len(body)) + body
samples = bytes(range(64))
seeds = {
    'pcm16': riff(fmt(1, 1, 8000, 16), chunk(b'data', samples)),
    'pcm8_stereo': riff(fmt(1, 2, 22050, 8), chunk(b'LIST', b'INFOabc'), chunk(b'data', samples[:33])),
    'float': riff(fmt(3, 2, 48000, 32, b''), chunk(b'fact', b'\x10\0\0\0'), chunk(b'data', samples)),
    'extensible': riff(fmt(0xFFFE, 2, 44100, 24, struct.pack('<HI', 24, 3) + b'\x01\0' + bytes(14)),
                       chunk(b'data', samples[:48])),
    'data_first': riff(chunk(b'data', samples[:8]), fmt(1, 1, 8000, 16)),
    'short_fmt': riff(chunk(b'fmt ', bytes(14)), chunk(b'data', samples)),
    'no_data': riff(fmt(1, 1, 8000, 16)),
    'past_end': riff(fmt(1, 1, 8000, 16), chunk(b'data', samples[:8], 4000)),
}
for name, data in seeds.items():
    with open(f'{out}/{name}', 'wb') as f:
        f.write(data)
PY

"$build_dir/bench/setting/wav_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 "$corpus"
