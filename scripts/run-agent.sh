#!/usr/bin/env bash
# The agent's main job, as far as it is built: installs the Debian packages, builds the test build's
# probe, starts the management-server stand-in on loopback with its default scenario, and runs the
# agent's exchanges with it: registration, a package question and an outbox upload. Everything runs
# under a scratch root and nothing leaves 127.0.0.1. Usage: scripts/run-agent.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
build=${KORVEL_BUILD_DIR:-build}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/korvel-ccache}
# The same configuration as scripts/run-tests.sh, so both share one build folder.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVEL_DEBUG_INFO=OFF -DKORVEL_BUILD_TESTS=ON \
      -DKORVEL_WERROR=ON > /dev/null
cmake --build "$build" --parallel "$(nproc)" --target korvel_common_probe

root=$(mktemp -d)
export KORVEL_ROOT=$root KORVEL_TESTING=1 HOME=$root/home/agent
mkdir -p "$HOME" "$root/work"
coproc STAND_IN { exec /usr/bin/python3 Tests/Peers/management_server.py --port 0 --lifetime 120 \
                       --log "$root/work/requests.jsonl" 2> "$root/work/stand-in.err"; }
trap 'kill "$STAND_IN_PID" 2> /dev/null || true; rm -rf "$root"' EXIT
read -r port <&"${STAND_IN[0]}"
url="http://127.0.0.1:$port/conserver"
probe="$build/bin/korvel_common_probe"

echo "== the stand-in listens on 127.0.0.1:$port"
echo "== register";          "$probe" rest register "$url"
echo "== package question";  "$probe" rest head "$url" 0 17
printf 'inventory document' > "$root/work/17_9-1.zipcore"
echo "== outbox upload";     "$probe" rest upload "$url" "$root/work/17_9-1.zipcore"
echo "== what the stand-in received"
/usr/bin/python3 -c 'import json, sys
for line in open(sys.argv[1]):
    r = json.loads(line)
    print(" ", r["method"], r["target"])' "$root/work/requests.jsonl"
echo "== the agent's log"
sed 's/^/  /' "$root/etc/Korvel/Korvel AGENT 9/logs/Korvel.Agent.log"
