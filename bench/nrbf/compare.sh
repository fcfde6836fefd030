#!/usr/bin/env bash
# Reads and writes a progress file with 300 level results, with our serializer and with mono's
# BinaryFormatter, on the same file in the same run, and prints both.
#   bench/nrbf/compare.sh [path/to/nrbf_bench]     (default: build/release/bench/nrbf/nrbf_bench)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
bench="${1:-$root/build/release/bench/nrbf/nrbf_bench}"
levels=300
rounds=300
command -v mcs >/dev/null && command -v mono >/dev/null || { echo "compare.sh: needs mcs and mono" >&2; exit 1; }
[ -x "$bench" ] || { echo "compare.sh: build nrbf_bench first (release): $bench" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mcs -nologo -optimize+ -out:"$work/Pigmora.exe" "$root"/tests/interop/Peer.cs \
  "$root"/tests/interop/SerializerCases.cs "$root"/tests/interop/SerializerRecords.cs
# Writes the file with BinaryFormatter, then times its reads and writes: "bytes readNs writeNs".
read -r size bfRead bfWrite < <(mono "$work/Pigmora.exe" bench "$work/progress.bin" "$levels" "$rounds")

json="$work/ours.json"
PIGMORA_BF_FILE="$work/progress.bin" "$bench" \
  --benchmark_filter="BM_ReadBinaryFormatterFile|BM_WriteProgress/$levels\$|BM_ReadProgress/$levels\$" \
  --benchmark_format=json --benchmark_min_time=0.5 >"$json"
ns() { python3 -c "import json,sys; b=[x for x in json.load(open('$json'))['benchmarks'] if x['name']==sys.argv[1]][0]; print(round(b['real_time']*{'ns':1,'us':1e3,'ms':1e6}[b['time_unit']]))" "$1"; }
ourRead="$(ns BM_ReadBinaryFormatterFile)"
ourWrite="$(ns BM_WriteProgress/$levels)"

printf 'progress file with %d level records, %d bytes (written by BinaryFormatter)\n' "$levels" "$size"
printf '%-8s %18s %18s %10s\n' "" "BinaryFormatter" "ours" "speed-up"
printf '%-8s %15d ns %15d ns %9.0fx\n' read "$bfRead" "$ourRead" "$(python3 -c "print($bfRead/$ourRead)")"
printf '%-8s %15d ns %15d ns %9.0fx\n' write "$bfWrite" "$ourWrite" "$(python3 -c "print($bfWrite/$ourWrite)")"
