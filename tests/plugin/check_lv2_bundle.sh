#!/usr/bin/env bash
# Checks that lilv finds the built LV2 bundle under its URI, with the name, latency port and
# audio ports a host sees. Usage: check_lv2_bundle.sh <bundle dir> <uri>
set -euo pipefail
bundle=$1
uri=$2
search=$(mktemp -d)
trap 'rm -rf "$search"' EXIT
ln -s "$bundle" "$search/bundle.lv2"

info=$(LV2_PATH="$search" lv2info "$uri")
grep -Eq '^\s*Name:\s+Quorlin Tessary$' <<<"$info"
grep -Eq 'Has latency:\s+yes' <<<"$info"
[ "$(grep -c 'lv2core#AudioPort' <<<"$info")" -eq 3 ]
echo "LV2 bundle found under $uri"
