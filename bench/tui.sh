#!/usr/bin/env bash
# The interface in tmux against the emulator executable (demo library, business profile, plus a
# 3,000-track playlist): the time to its first frame, its resident memory once the saved tracks and
# the longest playlist have been opened and paged to their ends; for playlists of LONG_LISTS tracks
# (default 1000 3000 10000 30000) the time to page to the end and the memory open and after going
# back; while an 80-track playlist plays, its CPU, Web API requests per second and bytes received
# per second over SECONDS_PLAYING (default 30). Then the Now playing screen (i) with covers on and
# off: its first frame with the cover drawn, the resident memory, and the time from a track change
# to the new cover on screen with every answer 100 ms late; last, the first frame and quitting while
# every answer hangs for 20 s.
set -euo pipefail
build=${1:-build/default}
seconds=${SECONDS_PLAYING:-30}
build=$(cd "$build" && pwd)
command -v tmux > /dev/null || { echo "tui: tmux is not installed"; exit 0; }
home=$(mktemp -d)
socket="melko-bench-tui-$$"
. "$(dirname "$0")/lib.sh"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; [ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_STATE_HOME="$home/state" TMPDIR="$home"
mkdir -p "$XDG_CONFIG_HOME/melko"

start_emulator --profile business --seed demo
curl -sf -X POST "$base/_emulator/setup" -d '{"playlists":[{"name":"Huge","tracks":3000}]}' > /dev/null
workout=$(curl -sf "$base/_emulator/state" | python3 -c '
import json, sys
for p in json.load(sys.stdin)["playlists"]:
    if p["name"] == "Workout": print(p["id"])')
sign_in

t() { tmux -L "$socket" "$@"; }
screen() { t capture-pane -p -t bench; }
wait_for() {  # text, tries of 10 ms
  for _ in $(seq "${2:-3000}"); do screen | grep -qF -- "$1" && return 0; sleep 0.01; done
  echo "tui: \"$1\" never showed" >&2
  return 1
}
melko_pid() { t display -p -t bench '#{pane_pid}'; }  # the pane runs melko itself (exec)
# A session that stays, so that the server lives on while the measured ones come and go.
t -f /dev/null new-session -d -s keep "sleep 100000"
start() {  # [MELKO_COVERS value]
  t kill-session -t bench 2>/dev/null || true
  t new-session -d -s bench -x 100 -y 30 \
    "exec env TERM=tmux-256color LANG=C.UTF-8 MELKO_COVERS=${1:-auto} $build/src/melko"
}

# Time to the first frame: from the start of the process to the bottom border on screen (polled
# every 10 ms, so the figure can be up to 10 ms late).
firsts=()
for _ in 1 2 3 4 5; do
  begin=$(date +%s%N)
  start
  wait_for "╚" 1000
  firsts+=($(( ($(date +%s%N) - begin) / 1000000 )))
done
echo "tui: first_frame_ms (5 runs) = ${firsts[*]}"

# Memory with the saved tracks and the 3,000-track playlist opened and paged to their ends (and, to
# compare, with the main menu only).
wait_for "Saved Tracks"
sleep 1
echo "tui: rss_kb_main_menu = $(awk '/VmRSS/ {print $2}' /proc/"$(melko_pid)"/status)"
t send-keys -t bench Enter && wait_for "Saved Tracks ·"
t send-keys -t bench G && wait_for "120 items"
t send-keys -t bench Escape && sleep 0.3 && wait_for "MELKO"
t send-keys -t bench / && t send-keys -t bench -l Huge && t send-keys -t bench Enter && sleep 0.3
t send-keys -t bench Enter && wait_for "Huge · 3000 tracks"
t send-keys -t bench G && wait_for "3000 items" 6000
sleep 1
echo "tui: rss_kb_after_saved_tracks_and_3000_track_playlist = $(awk '/VmRSS/ {print $2}' /proc/"$(melko_pid)"/status)"

# While the 80-track playlist plays: CPU, requests and bytes read over $seconds s.
curl -sf -X POST "$base/_emulator/setup" \
  -d "{\"playback\":{\"context_uri\":\"spotify:playlist:$workout\",\"offset\":0,\"is_playing\":true}}" > /dev/null
start
wait_for "Workout"
sleep 2
p=$(melko_pid)
ticks() { awk '{print $14 + $15}' /proc/"$p"/stat; }
# Bytes received on melko's TCP connections, sampled from ss twice a second (a connection counts
# with the most it was seen to have received, so one closed between samples loses its last part).
received_over() {
  python3 - "$p" "$1" <<'PY'
import re, subprocess, sys, time
pid, seconds = sys.argv[1], float(sys.argv[2])
def sample():
    out = subprocess.run(["ss", "-tinpH"], capture_output=True, text=True).stdout.split("\n")
    seen = {}
    for head, info in zip(out[0::2], out[1::2]):
        if f"pid={pid}," not in head: continue
        got = re.search(r"bytes_received:(\d+)", info)
        seen[head.split()[3]] = int(got.group(1)) if got else 0
    return seen
first = sample(); most = dict(first); end = time.time() + seconds
while time.time() < end:
    time.sleep(0.5)
    for k, v in sample().items(): most[k] = max(v, most.get(k, 0))
print(sum(most.values()) - sum(first.values()))
PY
}
curl -sf -X DELETE "$base/_emulator/requests" > /dev/null
cpu0=$(ticks); bytes0=0; begin=$(date +%s%N)
bytes1=$(received_over "$seconds")
cpu1=$(ticks); end=$(date +%s%N)
requests=$(curl -sf "$base/_emulator/requests?path=/v1/" | python3 -c 'import json, sys; print(len(json.load(sys.stdin)["requests"]))')
hz=$(getconf CLK_TCK)
awk -v c0="$cpu0" -v c1="$cpu1" -v b0="$bytes0" -v b1="$bytes1" -v r="$requests" -v t0="$begin" -v t1="$end" -v hz="$hz" 'BEGIN {
  s = (t1 - t0) / 1e9
  printf "tui: playing for %.1f s: cpu_percent = %.2f, requests_per_s = %.2f, bytes_received_per_s = %.0f\n",
         s, 100 * (c1 - c0) / hz / s, r / s, (b1 - b0) / s
}'

# Long lists: for each size, a playlist of that many tracks is opened from the main menu and paged to its
# end with G (answers at once, 0 ms per answer): the time from G to the last row on screen, the resident
# memory with it open, and after going back to the main menu (beside the main menu's before it).
rss() { awk '/VmRSS/ {print $2}' /proc/"$(melko_pid)"/status; }
for n in ${LONG_LISTS:-1000 3000 10000 30000}; do
  curl -sf -X POST "$base/_emulator/setup" -d "{\"clear_playlists\":true,\"playlists\":[{\"name\":\"Long $n\",\"tracks\":$n}]}" > /dev/null
  start
  wait_for "Long $n" && sleep 1
  menu=$(rss)
  t send-keys -t bench / && t send-keys -t bench -l "Long $n" && t send-keys -t bench Enter && sleep 0.3
  t send-keys -t bench Enter && wait_for "Long $n · $n tracks"
  begin=$(date +%s%N)
  t send-keys -t bench G
  wait_for "$n items" 12000
  for _ in $(seq 3000); do screen | grep -qF "loading…" || break; sleep 0.01; done
  ms=$(( ($(date +%s%N) - begin) / 1000000 ))
  sleep 1
  open=$(rss)
  t send-keys -t bench Escape && wait_for "MELKO" && sleep 2
  back=$(rss)
  echo "tui: long list $n tracks: to_end_ms = $ms, rss_kb_main_menu = $menu, rss_kb_open = $open, rss_kb_back = $back"
done

# The Now playing screen, covers on and off: from the start of the process to the screen with its
# cover (on) or its device line (off) after i, and the resident memory then. The cover cache is
# emptied before each run, so every run fetches, decodes and draws its cover.
blocks() { screen | python3 -c '
import sys
print(sum(1 for line in sys.stdin for ch in line[3:53] if 0x2580 <= ord(ch) <= 0x259f))'; }
wait_cover() {  # tries of 10 ms
  for _ in $(seq "${1:-1000}"); do [ "$(blocks)" -gt 20 ] && return 0; sleep 0.01; done
  echo "tui: the cover never showed" >&2
  return 1
}
for covers in auto off; do
  frames=()
  for _ in 1 2 3; do
    rm -rf "$home/.cache/melko/covers"
    begin=$(date +%s%N)
    start "$covers"
    wait_for "╚" 1000
    t send-keys -t bench i
    wait_for "Shuffle " 1000
    [ "$covers" = auto ] && wait_cover
    frames+=($(( ($(date +%s%N) - begin) / 1000000 )))
  done
  sleep 1
  echo "tui: now_playing covers=$covers: ms_to_screen (3 runs) = ${frames[*]}, rss_kb = $(awk '/VmRSS/ {print $2}' /proc/"$(melko_pid)"/status)"
done

# From a track change to its cover on screen, every answer (the images too) 100 ms late: the
# change made in the interface (n, which asks for the new state at once) and from outside (seen
# at the interface's next poll, every 5 s). Tracks of different albums, so each change is a new
# cover; the cover cache is emptied first.
uris=$(curl -sf "$base/_emulator/catalogue" | python3 -c '
import json, sys, urllib.request
print(",".join("\"spotify:track:%s\"" % t for t in json.load(sys.stdin)["tracks"][0:4000:400]))')
curl -sf -X POST "$base/_emulator/setup" -d "{\"playback\":{\"context_uri\":\"\",\"uris\":[$uris],\"offset\":0,\"is_playing\":true}}" > /dev/null
rm -rf "$home/.cache/melko/covers"
start auto
wait_for "╚" 1000 && t send-keys -t bench i && wait_cover
curl -sf -X POST "$base/_emulator/faults" -d '{"path":"*","delay_ms":100,"pass_through":true,"count":1000000000}' > /dev/null
# The cover's area alone, with its colours (covers of the emulator differ in colour more than in
# shape): the first 53 cells of the first 20 lines, escape sequences kept; the text beside it,
# whose progress moves every second, left out.
cover_text() { t capture-pane -p -e -t bench | head -20 | python3 -c '
import re, sys
for line in sys.stdin:
    out, cells = [], 0
    for part in re.split(r"(\x1b\[[0-9;:]*m)", line.rstrip("\n")):
        if part.startswith("\x1b["):
            out.append(part)
            continue
        for ch in part:
            if cells >= 53: break
            out.append(ch)
            cells += 1
    print("".join(out))'; }
changed_ms() {  # after "$@" changes the track: ms until the cover area differs and holds a cover
  local before begin
  before=$(cover_text)
  begin=$(date +%s%N)
  "$@"
  for _ in $(seq 3000); do
    if [ "$(cover_text)" != "$before" ] && [ "$(blocks)" -gt 20 ]; then
      echo $(( ($(date +%s%N) - begin) / 1000000 ))
      return
    fi
    sleep 0.01
  done
  echo "never"
}
token=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["access_token"])' "$XDG_CONFIG_HOME/melko/auth.json")
outside_next() { curl -sf -X POST -H "Authorization: Bearer $token" -d '' "$base/v1/me/player/next" > /dev/null; }
inside=(); outside=()
for _ in 1 2 3; do inside+=($(changed_ms t send-keys -t bench n)); sleep 1; done
for _ in 1 2 3; do outside+=($(changed_ms outside_next)); sleep 1; done
curl -sf -X DELETE "$base/_emulator/faults" > /dev/null
echo "tui: track change to new cover at 100 ms per answer: after n in the interface ms = ${inside[*]}; from outside ms = ${outside[*]} (the interface asks every 5 s)"

# The first frame while the service hangs (every Web API answer 20 s late): from the start of the
# process to the bottom border on screen, and from q to the process gone. Last, since the requests
# left hanging hold the emulator's threads for a while.
curl -sf -X POST "$base/_emulator/faults" -d '{"path":"/v1/*","delay_ms":20000,"pass_through":true,"count":1000000000}' > /dev/null
hung=(); quits=()
for _ in 1 2 3 4 5; do
  begin=$(date +%s%N)
  start off
  wait_for "╚" 1000
  hung+=($(( ($(date +%s%N) - begin) / 1000000 )))
  begin=$(date +%s%N)
  t send-keys -t bench q
  for _ in $(seq 1000); do t has-session -t bench 2>/dev/null || break; sleep 0.01; done
  quits+=($(( ($(date +%s%N) - begin) / 1000000 )))
done
curl -sf -X DELETE "$base/_emulator/faults" > /dev/null
echo "tui: service hanging (20 s per answer): first_frame_ms (5 runs) = ${hung[*]}; quit_ms = ${quits[*]}"
