#!/usr/bin/env bash
# render_in_ardour.sh BUNDLE SCRATCH LAV.wav KEY.wav KEY_TRIM OUT.wav
# Renders LAV.wav through the plug-in BUNDLE (.vst3 or .lv2) in Debian's Ardour 7, headless, with
# KEY.wav on a key-only track feeding its side-chain, that track's region trimmed at its start
# by KEY_TRIM samples (see sidechain_session.lua). OUT.wav is the master's export: stereo 32-bit
# float, both channels the Lav track. SCRATCH (made if missing) holds a throw-away HOME with the
# bundle and the session.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 6 ] || { echo "usage: $0 BUNDLE SCRATCH LAV.wav KEY.wav KEY_TRIM OUT.wav" >&2; exit 2; }
bundle=$(realpath "${1%/}"); scratch=$(realpath -m "$2")
lav=$(realpath "$3"); key=$(realpath "$4"); key_trim=$5; out=$(realpath -m "$6")
# Ardour takes its configuration and caches from the XDG folders when they are set, not from HOME.
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME
command -v ardour7-lua >/dev/null || { echo "$0: Ardour 7 is not installed (scripts/setup --with-ardour)" >&2; exit 2; }

# Ardour finds plug-ins under HOME: a VST3 in ~/.vst3 only once its scanner has cached it, and the
# cache entry counts only when it is newer than the plug-in's .so (hence cp -a, then an older
# .so); an LV2 in ~/.lv2, found when the engine starts.
home=$scratch/home
name=$(basename "$bundle"); plugin=${name%.*}
case "$name" in
  *.vst3) type=VST3; mkdir -p "$home/.vst3"; cp -a "$bundle" "$home/.vst3/"
          find "$home/.vst3/$name" -name '*.so' -exec touch -d '-1 min' {} +
          HOME=$home LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f -q "$home/.vst3/$name" ;;
  *.lv2)  type=LV2; mkdir -p "$home/.lv2"; cp -a "$bundle" "$home/.lv2/" ;;
  *) echo "$0: not a .vst3 or .lv2 bundle: $bundle" >&2; exit 2 ;;
esac

session=$scratch/session
rm -rf "$session"
HOME=$home PLUGIN=$plugin PLUGIN_TYPE=$type KEY_TRIM=$key_trim \
    ardour7-lua "$here/sidechain_session.lua" "$session" "$lav" "$key"

# ardour7-export 7.3 now and then aborts while tearing down, after it has written the whole file
# and printed "* Done.": such a run counts; any other failure is tried again, three times in all.
rm -f "$out"
for try in 1 2 3; do
  log=$scratch/export.log
  if HOME=$home stdbuf -oL ardour7-export -b float -o "$out" "$session" "$(basename "$session")" >"$log" 2>&1 \
     || { grep -q '^\* Done\.' "$log" && [ -s "$out" ]; }; then
    exit 0
  fi
  echo "$0: export try $try failed:" >&2; tail -n 5 "$log" >&2
done
exit 3
