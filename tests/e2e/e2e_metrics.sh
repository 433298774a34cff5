#!/usr/bin/env bash
# SPDX-License-Identifier: Unlicense
# "quobble metrics" as a team's Prometheus reads it, with the real programs on loopback addresses only: the text
# passes promtool; two machines' records (two data folders) go through two node exporters' textfile collectors (two
# folders, two ports on 127.0.0.1), one Prometheus scrapes both, and a query through its HTTP API gives the sum of
# both records' wasted seconds, and the causes' own family (a cause whose name needs escaping among them) sums apart.
# The window keeps its textfile current when the settings name a folder, and says it is
# no longer waiting when it closes.
# usage: e2e_metrics.sh PATH/TO/quobble   (exits 77, "skipped", when a tool is missing)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/e2e_session.sh"
quobble=${1:?usage: e2e_metrics.sh PATH/TO/quobble}
require_tools "prometheus prometheus-node-exporter curl python3 xvfb dbus" prometheus promtool \
    prometheus-node-exporter curl python3 Xvfb dbus-run-session
run_isolated "$@"

source "$here/e2e_common.sh"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME
today=$(date +%F)

# --- Two machines' records ---

mkdir -p "$work/a/Quobble" "$work/b/Quobble" "$work/textfile-a" "$work/textfile-b"
printf 'date,wasted_seconds,total_seconds,clicks\n2026-01-05,600,3600,4\n%s,900,3600,7\n' "$today" \
    >"$work/a/Quobble/history.csv"
printf 'date,wasted_seconds,total_seconds,clicks\n%s,1234,5000,2\n' "$today" >"$work/b/Quobble/history.csv"
# Causes for a only, over two days; one names a Windows path with quotes, as a label value must escape it.
printf 'date,cause,wasted_seconds\n2026-01-05,make,400\n%s,make,100\n%s,"C:\\say ""hi""",500\n' "$today" "$today" \
    >"$work/a/Quobble/causes.csv"
quoted_sample='quobble_cause_wasted_seconds_total{cause="C:\\say \"hi\""} 500'

XDG_DATA_HOME=$work/a "$quobble" metrics >"$work/a.prom" || fail "quobble metrics ended with $?"
promtool check metrics <"$work/a.prom" >"$work/promtool.log" 2>&1 ||
    fail "promtool check metrics: $(cat "$work/promtool.log")"
[[ -s $work/promtool.log ]] && fail "promtool check metrics finds: $(cat "$work/promtool.log")"
grep -qx 'quobble_wasted_seconds_total 1500' "$work/a.prom" || fail "the record reads: $(cat "$work/a.prom")"
grep -qx 'quobble_share_today_ratio 0.25' "$work/a.prom" || fail "today's share reads: $(cat "$work/a.prom")"
grep -qx 'quobble_waiting 0' "$work/a.prom" || fail "with no window: $(cat "$work/a.prom")"
grep -qx 'quobble_cause_wasted_seconds_total{cause="make"} 500' "$work/a.prom" ||
    fail "the causes read: $(cat "$work/a.prom")"
grep -qxF "$quoted_sample" "$work/a.prom" || fail "the quoted cause reads: $(cat "$work/a.prom")"
grep -q '^# TYPE quobble_cause_wasted_seconds_total counter$' "$work/a.prom" ||
    fail "the causes' family is not declared: $(cat "$work/a.prom")"
XDG_DATA_HOME=$work/b "$quobble" metrics | grep -q quobble_cause_ && fail "b has no causes, yet its text names some"
echo "promtool check metrics: clean"

XDG_DATA_HOME=$work/a "$quobble" metrics --textfile "$work/textfile-a" || fail "--textfile ended with $?"
XDG_DATA_HOME=$work/b "$quobble" metrics --textfile "$work/textfile-b" || fail "--textfile ended with $?"
cmp -s "$work/a.prom" "$work/textfile-a/quobble.prom" || fail "the textfile differs from what metrics prints"
if "$quobble" metrics --textfile "$work/no-such-folder" 2>"$work/stderr"; then
    fail "a missing folder was accepted"
fi
grep -q "no-such-folder is not a folder" "$work/stderr" || fail "a missing folder: $(cat "$work/stderr")"
[[ ! -e $work/no-such-folder ]] || fail "a missing folder was made"

# --- Two node exporters, one Prometheus, all on 127.0.0.1 ---

# Ports the system has free now, each held until all are known so no two are the same.
read -r port_a port_b port_p < <(python3 -c '
import socket
s = [socket.socket() for _ in range(3)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')

for machine in a b; do
    port_var=port_$machine
    prometheus-node-exporter --web.listen-address="127.0.0.1:${!port_var}" --collector.disable-defaults \
        --collector.textfile --collector.textfile.directory="$work/textfile-$machine" \
        >"$work/node-$machine.log" 2>&1 &
    pids+=($!)
    show_on_failure+=("$work/node-$machine.log")
done
cat >"$work/prometheus.yml" <<YAML
global:
  scrape_interval: 1s
scrape_configs:
  - job_name: quobble
    static_configs:
      - targets: ["127.0.0.1:$port_a", "127.0.0.1:$port_b"]
YAML
prometheus --config.file="$work/prometheus.yml" --storage.tsdb.path="$work/tsdb" \
    --web.listen-address="127.0.0.1:$port_p" >"$work/prometheus.log" 2>&1 &
pids+=($!)
show_on_failure+=("$work/prometheus.log")

exporter_serves() { curl -sf "http://127.0.0.1:$1/metrics" | grep -qx "$2"; }
poll 30 exporter_serves "$port_a" 'quobble_wasted_seconds_total 1500' || fail "node exporter a does not serve it"
poll 30 exporter_serves "$port_b" 'quobble_wasted_seconds_total 1234' || fail "node exporter b does not serve it"

query() {
    curl -sf --get "http://127.0.0.1:$port_p/api/v1/query" --data-urlencode "query=$1" |
        python3 -c 'import json, sys
r = json.load(sys.stdin)["data"]["result"]
print(r[0]["value"][1] if r else "none")'
}
team_total_is() { [[ $(query 'sum(quobble_wasted_seconds_total)' 2>/dev/null) == "$1" ]]; }
poll 60 team_total_is 2734 || fail "Prometheus sums to $(query 'sum(quobble_wasted_seconds_total)'), not 2734"
echo "Prometheus: sum(quobble_wasted_seconds_total) = 2734 over two node exporters"
causes_total_is() { [[ $(query 'sum(quobble_cause_wasted_seconds_total)' 2>/dev/null) == "$1" ]]; }
poll 30 causes_total_is 1000 || fail "Prometheus sums the causes to $(query 'sum(quobble_cause_wasted_seconds_total)')"
[[ $(query 'quobble_cause_wasted_seconds_total{cause="C:\\say \"hi\""}') == 500 ]] ||
    fail "Prometheus has no series for the quoted cause"
echo "Prometheus: the causes sum apart to 1000, the quoted one read back whole"

# A record that grows is seen grown.
printf 'date,wasted_seconds,total_seconds,clicks\n%s,1300,5000,2\n' "$today" >"$work/b/Quobble/history.csv"
XDG_DATA_HOME=$work/b "$quobble" metrics --textfile "$work/textfile-b" || fail "--textfile ended with $?"
poll 30 team_total_is 2800 || fail "after b grew, Prometheus sums to $(query 'sum(quobble_wasted_seconds_total)')"
echo "Prometheus: the grown record sums to 2800"

# --- The window's own textfile ---

start_xvfb
mkdir -p "$XDG_CONFIG_HOME/Quobble" "$work/textfile-window"
printf '[Settings]\nMetricsTextfileDir=%s\n' "$work/textfile-window" >"$XDG_CONFIG_HOME/Quobble/QOB.INI"
mkdir -p "$XDG_DATA_HOME/Quobble"
cp "$work/a/Quobble/history.csv" "$work/a/Quobble/causes.csv" "$XDG_DATA_HOME/Quobble/"
"$quobble" >"$work/quobble.log" 2>&1 &
quobble_pid=$!
window_file=$work/textfile-window/quobble.prom
poll 15 grep -qx 'quobble_wasted_seconds_total 1500' "$window_file" 2>/dev/null ||
    fail "the window wrote no textfile"
grep -qxF "$quoted_sample" "$window_file" || fail "the window's textfile has no causes: $(cat "$window_file")"
poll 15 "$quobble" status >/dev/null 2>&1 || fail "no window answers quobble status"
"$quobble" toggle >/dev/null || fail "quobble toggle ended with $?"
XDG_DATA_HOME=$XDG_DATA_HOME "$quobble" metrics | grep -qx 'quobble_waiting 1' ||
    fail "while the switch is on, quobble metrics reads: $("$quobble" metrics)"
some_wasted() { [[ $("$quobble" status 2>/dev/null) != "wasted 00h 00m 00s,"* ]]; }
poll 5 some_wasted || fail "the switch counts nothing: $("$quobble" status)"
kill -TERM "$quobble_pid"
wait "$quobble_pid" || fail "the window did not end cleanly"
quobble_pid=""
grep -qx 'quobble_waiting 0' "$window_file" || fail "after the close the textfile reads: $(cat "$window_file")"
wasted=$(sed -n 's/^quobble_wasted_seconds_total //p' "$window_file")
((wasted > 1500)) || fail "the window's switch added nothing to the textfile: $(cat "$window_file")"
echo "the window's textfile: written at the start, $wasted s wasted after the close, not waiting"
