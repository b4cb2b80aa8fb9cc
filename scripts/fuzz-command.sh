#!/usr/bin/env bash
# Builds the lesson command fuzz target (whiteboard records, frames and the board command log)
# with clang and libFuzzer and runs it for a bounded time. Usage: scripts/fuzz-command.sh
# [seconds] (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}

source scripts/lib/fuzz_build.sh
fuzz_build command_fuzz

# A seed corpus of whiteboard files: a Go lesson, a chess lesson with steps and history, and
# raw frames (the same bytes are also read as one raw message).
corpus="$build_dir/command-fuzz-corpus"
mkdir -p "$corpus"
python3 - "$corpus" <<'PY'
import base64, json, struct, sys
out = sys.argv[1]
def frame(code, args):
    body = b''
    for a in args:
        if isinstance(a, int):
            body += b'\x00' + struct.pack('>i', a)
        else:
            t = a.encode()
            body += b'\x03' + struct.pack('>I', len(t)) + t
    return struct.pack('>I', 6 + len(body)) + bytes([code, len(args)]) + body
def record(frames, ms=0):
    payload = base64.b64encode(b''.join(frames))
    return struct.pack('<II', len(payload) + 8, ms) + payload
info = lambda layout, index, order=0: json.dumps(
    {"role": 2, "order": order, "layout": layout, "layoutIndex": index,
     "whiteName": "白", "whiteUrl": "", "blackName": "黑", "blackUrl": ""})
go = [frame(40, [0]), frame(67, [0, "练习", 1, info(0, -1)]), frame(74, [1])]
go += [frame(46 if i % 2 == 0 else 51, [i % 2, -1, -1, i % 9, (i * 4) % 9]) for i in range(12)]
go += [frame(53, [1, 3, 2, 2]), frame(70, [1, 2]), frame(70, [0, 1]), frame(57, [0])]
chess = [frame(52, [3, "国象"]), frame(67, [3, "对局", 0, info(0, -1, 1)]),
         frame(46, [0, 4, 6, 4, 4]), frame(51, [10, 4, 1, 4, 3]), frame(53, [0, 0, 0, 0]),
         frame(52, [2, "新"]), frame(75, [0]), frame(67, [2, "续", 0, info(2, 0)]),
         frame(71, ["https://x/m.gz", 1, "{}"]), frame(59, [3]), frame(65, [1]), frame(7, ["12", "t"])]
with open(out + "/go", "wb") as f:
    f.write(record(go) + record([frame(40, [1])], 900) + record([], 5) + struct.pack('<II', 13, 0) + b'kmv_0')
with open(out + "/chess", "wb") as f:
    f.write(record(chess[:5]) + record(chess[5:]))
with open(out + "/raw", "wb") as f:
    f.write(b''.join(go + chess))
PY

"$build_dir/bench/command/command_fuzz" -max_total_time="$seconds" -max_len=4096 \
  -print_final_stats=1 "$corpus"
