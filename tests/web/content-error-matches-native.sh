#!/usr/bin/env bash
# A content error reaches the player from the browser build as from the desktop build:
# the same message, naming the file and the field or line, and a failed exit. Each case is
# one damaged copy of the packed content, thrown deep in the loaders and caught at the top.
#   tests/web/content-error-matches-native.sh NATIVE_BINARY WEB_JS PACKED_CONTENT_DIR
set -euo pipefail
native="$1"
web="$2"
packed="$3"
here="$(cd "$(dirname "$0")" && pwd)"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
content="$out/content"
flags=(--headless --no-render --prefs-memory --fixed-dt 0.0166667 --frames 10 --content "$content")

# name | file in the content | python edit of its text (t) | what the message must name
cases=(
  "voxel version|stages/normal/objects/carrot.voxels|t.replace('unearth-voxels 1', 'unearth-voxels 7', 1)|carrot.voxels: line 1: unsupported version 7"
  "bad field|scene.json|t.replace('\"objects\": [', '\"objects\": [{\"name\": \"Broken\", \"layer\": \"deep\"},', 1)|/objects/0/layer"
  "broken JSON|stages/catalogue.json|t[:len(t) // 2]|catalogue.json"
  ""
)

failed=0
run_both() {  # $1: what; runs both builds on $content, compares what they print and exit with
  local what="$1" n=0 w=0
  "$native" "${flags[@]}" >"$out/native.out" 2>"$out/native.err" || n=$?
  node "$here/run-with-folder.cjs" "$web" "$content" "${flags[@]}" >"$out/web.out" 2>"$out/web.err" || w=$?
  if [ "$n" != "$w" ] || ! diff -u "$out/native.err" "$out/web.err" >&2; then
    echo "FAIL: $what: the browser build exited with $w (desktop $n) or said otherwise (above)" >&2
    failed=1
    return 1
  fi
  echo "$n"
}

for c in "${cases[@]}"; do
  rm -rf "$content"
  cp -r "$packed" "$content"
  if [ -z "$c" ]; then
    # The undamaged copy plays in both: the cases above fail for their damage only.
    code="$(run_both "undamaged copy")" || continue
    [ "$code" = 0 ] || { echo "FAIL: the undamaged copy exited with $code:" >&2; cat "$out/web.err" >&2; failed=1; }
    continue
  fi
  IFS='|' read -r name file edit expect <<<"$c"
  python3 - "$content/$file" "$edit" <<'EOF'
import sys
path, edit = sys.argv[1], sys.argv[2]
t = open(path, encoding="utf-8").read()
n = eval(edit, {"t": t})
assert n != t, "the edit changed nothing"
open(path, "w", encoding="utf-8").write(n)
EOF
  code="$(run_both "$name")" || continue
  if [ "$code" = 0 ] || ! grep -qF "$expect" "$out/web.err"; then
    echo "FAIL: $name: expected a failed exit naming '$expect', got $code:" >&2
    cat "$out/web.err" >&2
    failed=1
    continue
  fi
  echo "$name: both builds say: $(cat "$out/web.err")"
done
[ "$failed" = 0 ]
