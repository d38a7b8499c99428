#!/usr/bin/env bash
# Checks the built LV2 bundle's description as an RDF reader (sord) sees it: every choice
# parameter's scale points carry the values that select the choices, within the parameter's
# range; the key input's port is marked as a side-chain and the main input's is not; and the LV2
# validator finds nothing but the one statement hosts rely on (see the end).
# Usage: check_lv2_description.sh <bundle dir>
set -euo pipefail
bundle=$1
lv2='http://lv2plug.in/ns/lv2core#'
plug='https://dornell.example/plugins/quorlin-tessary:'

triples=$(sordi "$bundle/dsp.ttl" "file://$bundle/")

fail() { echo "FAIL: $*" >&2; exit 1; }

# The objects of a subject's predicate, one per line ("1"^^<...#integer> read as 1).
objects() {
    awk -v s="$1" -v p="<$2>" '$1 == s && $2 == p { $1 = ""; $2 = ""; sub (/^  /, ""); sub (/ \.$/, ""); print }' <<<"$triples" |
        sed -E 's/^"([^"]*)"\^\^<[^>]*>$/\1/'
}
# The subject (a blank node) of the port with the given symbol.
port() { awk -v s="\"$1\"" -v p="<${lv2}symbol>" '$2 == p && $3 == s { print $1 }' <<<"$triples"; }

# A choice parameter's scale points as "value=label" lines in value order, labels as N-Triples
# writes them (non-ASCII escaped).
scalePoints() {
    for point in $(objects "<${plug}$1>" "${lv2}scalePoint"); do
        echo "$(objects "$point" 'http://www.w3.org/1999/02/22-rdf-syntax-ns#value')=$(objects "$point" 'http://www.w3.org/2000/01/rdf-schema#label')"
    done | sort -n
}

# Each choice with the value that selects it: the choice's index in the processor's list.
declare -A expected=(
    [alignmentMode]='0="Di\u00E1logo" 1="M\u00FAsica"'
    [interfaceLanguage]='0="Espa\u00F1ol" 1="English"'
    [polarityMode]='0="Autom\u00E1tica" 1="Normal" 2="Invertida"'
)
for parameter in "${!expected[@]}"; do
    found=$(scalePoints "$parameter" | paste -sd ' ')
    [ "$found" = "${expected[$parameter]}" ] || fail "$parameter has scale points $found, not ${expected[$parameter]}"
    range="$(objects "<${plug}${parameter}>" "${lv2}minimum")..$(objects "<${plug}${parameter}>" "${lv2}maximum")"
    last=$(wc -w <<<"${expected[$parameter]}")
    [ "$range" = "0..$((last - 1))" ] || fail "$parameter has the range $range"
done

key=$(port audio_in_2)
main=$(port audio_in_1)
[ -n "$key" ] && [ -n "$main" ] || fail "no audio input ports"
objects "$key" "${lv2}portProperty" | grep -qx "<${lv2}isSideChain>" || fail "the key input's port is not marked as a side-chain"
! objects "$main" "${lv2}portProperty" | grep -qx "<${lv2}isSideChain>" || fail "the main input's port is marked as a side-chain"
# lv2_validate refuses lv2:portProperty lv2:enumeration on a parameter (its domain is a port),
# but there is no other way to say that a parameter is a choice, and hosts (JUCE's, Ardour)
# read that statement to list the choices. Every other complaint fails. The validator splits
# its arguments at spaces, so it reads a copy of the files.
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp "$bundle"/*.ttl "$copy"
report=$(cd "$copy" && lv2_validate *.ttl 2>&1 || true)
complaints=$(awk '
    /^(error|warning):/ { if (block != "") print block; block = $0; next }
    /^Found / { if (block != "") print block; block = ""; next }
    block != "" { block = block " " $1 }
    END { if (block != "") print block }' <<<"$report")
[ -n "$(grep '^Found ' <<<"$report")" ] || fail "lv2_validate did not run: $report"
unexpected=$(grep -v -E "^error: Subject not in domain <${lv2}Port> ${plug}[A-Za-z]+ ${lv2}portProperty ${lv2}enumeration$" <<<"$complaints" || true)
[ -z "$unexpected" ] || fail "lv2_validate complains: $unexpected"
echo "LV2 description: choices select by their scale points, the key input is a side-chain, the validator agrees"
