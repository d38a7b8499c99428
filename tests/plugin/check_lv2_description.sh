#!/usr/bin/env bash
# Checks the built LV2 bundle's description as an RDF reader (sord) sees it: the key input's
# port is marked as a side-chain and the main input's is not.
# Usage: check_lv2_description.sh <bundle dir>
set -euo pipefail
bundle=$1
lv2='http://lv2plug.in/ns/lv2core#'

triples=$(sordi "$bundle/dsp.ttl" "file://$bundle/")

# The subject (a blank node) of the port with the given symbol.
port() { awk -v s="\"$1\"" -v p="<${lv2}symbol>" '$2 == p && $3 == s { print $1 }' <<<"$triples"; }
# The port properties of a subject, one per line.
properties() { awk -v n="$1" -v p="<${lv2}portProperty>" '$1 == n && $2 == p { print $3 }' <<<"$triples"; }

fail() { echo "FAIL: $*" >&2; exit 1; }

key=$(port audio_in_2)
main=$(port audio_in_1)
[ -n "$key" ] && [ -n "$main" ] || fail "no audio input ports"
properties "$key" | grep -qx "<${lv2}isSideChain>" || fail "the key input's port is not marked as a side-chain"
! properties "$main" | grep -qx "<${lv2}isSideChain>" || fail "the main input's port is marked as a side-chain"
echo "LV2 description: the key input is a side-chain"
