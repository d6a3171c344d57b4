#!/usr/bin/env bash
# calventactl weather and news against a local HTTP server serving recorded
# answers. Usage: test_sidebar_ctl.sh CALVENTA CALVENTACTL
set -euo pipefail

ctl=$2
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$here/../fixtures/sidebar
work=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# No proxy between us and 127.0.0.1, and a private home.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
mkdir -p "$HOME"

# The site: paths of the real services, plus prefixes for the failure cases.
srv=$work/srv
place() { mkdir -p "$(dirname "$srv/$2")"; cp "$fixtures/$1" "$srv/$2"; }
place geocoding-shanghai.json v1/search
place forecast-shanghai.json v1/forecast
place open-meteo-geocoding-no-results.json nomatch/v1/search
place forecast-no-current.json nocurrent/v1/forecast
place bbc-top-rss.xml news/rss.xml
place bbc-technology-rss.xml news/technology/rss.xml
place techcrunch-feed.xml feed/index.html
place techcrunch-ai-feed.xml category/artificial-intelligence/feed/index.html

cat > "$work/server.py" <<'EOF'
import http.server, sys
root, port_file, log_file = sys.argv[1], sys.argv[2], sys.argv[3]
class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *a, **k):
        super().__init__(*a, directory=root, **k)
    def do_GET(self):
        with open(log_file, "a") as f:
            f.write(self.path + "\t" + self.headers.get("User-Agent", "") + "\n")
        super().do_GET()
    def log_message(self, *a):
        pass
srv = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(port_file + ".tmp", "w") as f:
    f.write(str(srv.server_address[1]))
import os
os.rename(port_file + ".tmp", port_file)
srv.serve_forever()
EOF
python3 "$work/server.py" "$srv" "$work/port" "$work/requests.log" &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
base=http://127.0.0.1:$(cat "$work/port")

fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs calventactl; stdout to $work/out, stderr to $work/err, status to $status.
run() {
  set +e
  "$ctl" "$@" >"$work/out" 2>"$work/err"
  status=$?
  set -e
}

# --- weather -----------------------------------------------------------------
run weather Shanghai --locale zh-CN --geocoding-base "$base" --forecast-base="$base"
[ "$status" -eq 0 ] || fail "weather exited $status: $(cat "$work/err")"
python3 - "$work/out" <<'EOF' || fail "weather output: $(cat "$work/out")"
import json, sys, time
got = json.load(open(sys.argv[1]))
updated = got.pop("updatedUnix")
assert abs(updated - time.time()) < 600, updated
want = {"ready": True, "loading": False, "locationLabel": "Shanghai, China",
        "conditionKey": "partlyCloudy", "iconKey": "sunCloud", "temperatureC": 22.4,
        "apparentTemperatureC": 23.1, "temperatureMaxC": 25.3, "temperatureMinC": 17.8,
        "windSpeedKph": 11.5, "precipitationProbability": 40, "isDay": True}
assert got == want, got
assert list(got) == list(want), list(got)
EOF
grep -q $'^/v1/search?count=1&format=json&language=zh&name=Shanghai\tCalventa/1.0 (+https://calventa.app)$' "$work/requests.log" \
  || fail "geocoding request: $(cat "$work/requests.log")"
grep -q '^/v1/forecast?current=temperature_2m%2Capparent_temperature%2Cweather_code%2Cis_day%2Cwind_speed_10m&daily=temperature_2m_max%2Ctemperature_2m_min%2Cprecipitation_probability_max&forecast_days=1&latitude=31.2222&longitude=121.4581&timezone=auto' "$work/requests.log" \
  || fail "forecast request: $(cat "$work/requests.log")"

run weather --geocoding-base "$base" --forecast-base "$base"
[ "$status" -eq 1 ] || fail "empty weather query exited $status"
grep -qx 'calventactl: weather location is empty' "$work/err" || fail "$(cat "$work/err")"
[ ! -s "$work/out" ] || fail "output on failure: $(cat "$work/out")"

run weather Atlantis --geocoding-base "$base/nomatch" --forecast-base "$base"
[ "$status" -eq 1 ] || fail "unmatched weather query exited $status"
grep -qx 'calventactl: no weather location matched "Atlantis"' "$work/err" || fail "$(cat "$work/err")"

run weather Shanghai --geocoding-base "$base" --forecast-base "$base/nocurrent"
[ "$status" -eq 1 ] || fail "answer without current exited $status"
grep -qx 'calventactl: decode weather response: missing "current"' "$work/err" || fail "$(cat "$work/err")"

run weather Shanghai --geocoding-base "$base/missing" --forecast-base "$base"
[ "$status" -eq 1 ] || fail "404 exited $status"
grep -qx 'calventactl: unexpected status 404 Not Found' "$work/err" || fail "$(cat "$work/err")"

# --- news --------------------------------------------------------------------
run news TOP ai --bbc-base "$base" --techcrunch-base "$base"
[ "$status" -eq 0 ] || fail "news exited $status: $(cat "$work/err")"
python3 - "$work/out" <<'EOF' || fail "news output: $(head -c 2000 "$work/out")"
import json, sys
got = json.load(open(sys.argv[1]))
assert list(got) == ["ready", "loading", "updatedUnix", "categories"], list(got)
assert got["ready"] is True and got["loading"] is False
cats = got["categories"]
assert list(cats) == ["ai", "top"], list(cats)
for key, stories in cats.items():
    assert len(stories) == 8, (key, len(stories))
    times = [s["publishedUnix"] for s in stories]
    assert times == sorted(times, reverse=True), (key, times)
    for s in stories:
        assert list(s)[:2] == ["id", "title"] and "url" in s and "source" in s, s
        assert "/sport/" not in s["url"] and "/podcast/" not in s["url"], s["url"]
assert cats["top"][0]["url"] == "https://www.bbc.co.uk/news/articles/clygxl910r5o"
assert cats["top"][0]["source"] == "BBC News"
assert cats["ai"][0]["source"] == "AI News & Artificial Intelligence | TechCrunch"
EOF

run news --bbc-base "$base" --techcrunch-base "$base/none"
[ "$status" -eq 0 ] || fail "partial news exited $status: $(cat "$work/err")"
python3 - "$work/out" <<'EOF' || fail "partial news output"
import json, sys
got = json.load(open(sys.argv[1]))
assert got["ready"] is True
assert got["error"] == "ai feed unavailable", got.get("error")
assert got["categories"]["ai"] is None
assert len(got["categories"]["technology"]) == 8
EOF

run news --bbc-base "$base/none" --techcrunch-base "$base/none"
[ "$status" -eq 1 ] || fail "failing news exited $status"
# Every feed failed: each category with the causes of its sources.
grep -q '^calventactl: top feed unavailable (BBC News: .*); technology feed unavailable (BBC Technology: .*, TechCrunch: .*); ai feed unavailable (TechCrunch AI: .*)$' "$work/err" \
  || fail "$(cat "$work/err")"

run news sports --bbc-base "$base"
[ "$status" -eq 1 ] || fail "unknown category exited $status"
grep -q 'unknown news category "sports"' "$work/err" || fail "$(cat "$work/err")"

echo "sidebar calventactl: ok"
