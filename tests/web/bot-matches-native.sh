#!/usr/bin/env bash
# The browser build's logic under Node plays the bot's run exactly as the desktop build
# does: same flags, the same stage lines, byte for byte.
#   tests/web/bot-matches-native.sh NATIVE_BINARY WEB_JS
set -euo pipefail
native="$1"
web="$2"
flags=(--headless --no-render --prefs-memory --bot --stages 2 --seed 1 --fixed-dt 0.0166667)
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
"$native" "${flags[@]}" >"$out/native.txt"
node "$web" "${flags[@]}" >"$out/web.txt"
lines=$(wc -l <"$out/native.txt")
if [ "$lines" -lt 2 ]; then
  echo "FAIL: the desktop bot run printed $lines stage lines, expected 2:" >&2
  cat "$out/native.txt" >&2
  exit 1
fi
if ! diff -u "$out/native.txt" "$out/web.txt" >&2; then
  echo "FAIL: the browser build's bot run printed other stage lines than the desktop build's" >&2
  exit 1
fi
echo "bot run under Node matches the desktop build ($lines stage lines):"
sed 's/^/  /' "$out/web.txt"
