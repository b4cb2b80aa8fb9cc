#!/usr/bin/env bash
# Builds the chat fuzz target (message JSON into bubble records, rich text and emoji tags,
# call-record and team notices) with clang and libFuzzer and runs it for a bounded time.
# Usage: scripts/fuzz-im.sh [seconds] (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}

source scripts/lib/fuzz_build.sh
fuzz_build im_fuzz

# Seeds: one message of each shown type, rich texts with tags and brackets, notices.
corpus="$build_dir/im-fuzz-corpus"
mkdir -p "$corpus"
python3 - "$corpus" <<'PY'
import json, sys
out = sys.argv[1]
def msg(t, body="", attach=""):
    return json.dumps({"msg_type": t, "msg_body": body, "msg_attach": attach, "from_id": "stu1",
                       "to_accid": "teacher1s", "talk_id": "stu1", "client_msg_id": "c1",
                       "time": 1700000000000, "log_status": 4, "from_nick": "小明",
                       "local_res_path": "/tmp/x"}, ensure_ascii=False).encode()
seeds = {
    "text": b"\x00" + msg(0, "你好[微笑][a[b]"),
    "image": b"\x00" + msg(1, attach=json.dumps({"w": 1040, "h": 780, "url": "https://x"})),
    "audio": b"\x00" + msg(2, attach=json.dumps({"dur": 59001})),
    "file": b"\x00" + msg(6, attach=json.dumps({"name": "a.pdf", "ext": ".pdf", "size": 9})),
    "call": b"\x00" + msg(100, attach=json.dumps({"type": 4, "data": {"flag": 1, "timespan": 3725}})),
    "notice": b"\x00" + msg(5, attach=json.dumps({"id": 1, "data": {"ids": ["a"], "name_cards": [{"accid": "a"}]}})),
    "rich": "\x01x[微笑]<b>&\n[大哭][[".encode(),
    "bubble": "\x02第一行\n[微笑][微笑]\n".encode(),
    "attach": b"\x03" + json.dumps({"id": 0, "type": 4, "data": {"ids": ["a", "b"], "flag": 3}}).encode(),
    "compose": "\x04<html><body><p>看<img src=\"/tmp/a_thumb.png\"/>和<img src=\"x\"/></p></body></html>"
               "\x00看\ufffc和\ufffc \ufffc".encode(),
}
for name, data in seeds.items():
    with open(out + "/" + name, "wb") as f:
        f.write(data)
PY

# Text widths load the font configuration, whose caches live to the process end.
export LSAN_OPTIONS=${LSAN_OPTIONS:-"suppressions=$PWD/scripts/lsan.supp print_suppressions=0"}
export ASAN_OPTIONS=${ASAN_OPTIONS:-"fast_unwind_on_malloc=0"}
"$build_dir/bench/im/im_fuzz" -max_total_time="$seconds" -max_len=8192 \
  -print_final_stats=1 "$corpus"
