#!/usr/bin/env bash
# Times the game's own files with our serializer and with mono's BinaryFormatter on the same
# files in the same run: the progress file with 300, 3,000 and 30,000 level results and the
# level-data file with the story once, ten and a hundred times. Prints, per file, both times,
# the speed-up (target: at least 50x) and our time per record against the smallest file's
# (target: within 20 %).
#   bench/nrbf/compare.sh [path/to/nrbf_bench]     (default: build/release/bench/nrbf/nrbf_bench)
# Exits 0 when every figure meets its target, 1 when one misses, 2 when it cannot run.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
bench="${1:-$root/build/release/bench/nrbf/nrbf_bench}"
command -v mcs >/dev/null && command -v mono >/dev/null || { echo "compare.sh: needs mcs and mono" >&2; exit 2; }
[ -x "$bench" ] || { echo "compare.sh: build nrbf_bench first (release): $bench" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The assembly is named Pigmora, the library the game's files name for their types.
mcs -nologo -nowarn:414 -optimize+ -out:"$work/Pigmora.exe" \
  "$root"/tests/interop/GameRecords.cs "$here/FileBench.cs"
"$bench" --write-files "$work/files"

# BinaryFormatter: "bytes readNs writeNs" per file; fewer rounds for the big ones.
bf="$work/bf.txt"
: >"$bf"
for f in gameState-300.gd:200 gameState-3000.gd:20 gameState-30000.gd:3 \
         levelData-1.ld:100 levelData-10.ld:10 levelData-100.ld:2; do
  name="${f%%:*}" rounds="${f##*:}"
  echo "$name $(mono "$work/Pigmora.exe" "$work/files/$name" "$rounds")" >>"$bf"
done

json="$work/ours.json"
PIGMORA_BF_FILE="$work/files/gameState-300.gd" "$bench" \
  --benchmark_filter='BM_(Read|Write)(GameState|LevelData)/' \
  --benchmark_format=json --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_min_time=0.2 >"$json"

python3 - "$bf" "$json" <<'EOF'
import json, sys
bf = {}
for line in open(sys.argv[1]):
    name, size, read, write = line.split()
    bf[name] = (int(size), float(read), float(write))
ours = {}
errors = {}
for b in json.load(open(sys.argv[2]))["benchmarks"]:
    if b.get("error_occurred"):
        errors[b.get("run_name", b["name"])] = b.get("error_message", "")
        continue
    if b.get("aggregate_name") != "median":
        continue
    scale = {"ns": 1, "us": 1e3, "ms": 1e6}[b["time_unit"]]
    ours[b["run_name"]] = (b["real_time"] * scale, b["records"])
files = [("gameState-%d.gd" % n, "GameState/%d" % n) for n in (300, 3000, 30000)] + \
        [("levelData-%d.ld" % n, "LevelData/%d" % n) for n in (1, 10, 100)]
ok = True
print("targets: speed-up >= 50x; flat (ns/record against the smallest file) within 0.80-1.20x")
print("%-20s %9s %6s %15s %13s %9s %12s %7s" %
      ("file", "bytes", "op", "BinaryFormatter", "ours", "speed-up", "ns/record", "flat"))
for op in ("Read", "Write"):
    base = {}
    for fname, key in files:
        size, bfRead, bfWrite = bf[fname]
        if ("BM_%s%s" % (op, key)) not in ours:
            ok = False
            print("%-20s %9d %6s   ours did not run: %s" %
                  (fname, size, op.lower(), errors.get("BM_%s%s" % (op, key), "no result")))
            continue
        t, records = ours["BM_%s%s" % (op, key)]
        theirs = bfRead if op == "Read" else bfWrite
        kind = key.split("/")[0]
        per = t / records
        base.setdefault(kind, per)
        flat = per / base[kind]
        speed = theirs / t
        good = speed >= 50 and abs(flat - 1) <= 0.2
        ok = ok and good
        print("%-20s %9d %6s %12.0f us %10.0f us %8.0fx %12.1f %6.2fx %s" %
              (fname, size, op.lower(), theirs / 1e3, t / 1e3, speed, per, flat,
               "" if good else "  <- misses (>= 50x, flat within 20 %)"))
sys.exit(0 if ok else 1)
EOF
