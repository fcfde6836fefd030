#!/usr/bin/env bash
# The include check on small trees: it must pass a layered tree and fail, naming the folders,
# a cycle and an include that reaches up a layer.
set -uo pipefail
check="$1"
fixtures="$2"
failures=0

expect() {
  local tree="$1" want_rc="$2" want_text="$3" out rc
  out=$("$check" "$fixtures/$tree" 2>&1)
  rc=$?
  if [ "$rc" -ne "$want_rc" ]; then
    echo "FAIL $tree: exit $rc, expected $want_rc"; echo "$out"; failures=$((failures + 1))
  elif ! grep -qF -- "$want_text" <<<"$out"; then
    echo "FAIL $tree: no '$want_text' in:"; echo "$out"; failures=$((failures + 1))
  else
    echo "ok   $tree"
  fi
}

expect clean 0 "no cycle"
expect cycle 1 "include cycle between game/a, game/b, game/c:"
expect cycle 1 "game/c -> game/a (game/c/C.cpp: #include \"game/a/A.h\")"
expect upward 1 "engine/x reaches up to game/a"
exit "$failures"
