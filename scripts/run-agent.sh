#!/usr/bin/env bash
# The agent's main job, as far as it is built: installs the Debian packages, builds the test build's
# probe, starts the management-server stand-in on loopback with its default scenario, and runs the
# service's client of the server against it: the configuration, a registration, a package question,
# an outbox upload and a flush of queued task statuses. Everything runs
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
mkdir -p "$HOME" "$root/work" "$root/bin" "$root/etc/Korvel"
# The agent's key material (a test-only fixture) and the probe beside the shared library, run from
# the bin folder as the agent's programs are.
install -m 600 Tests/Fixtures/cipher/test-material.bin "$root/etc/Korvel/agent-cipher.key"
cp "$build/bin/korvel_common_probe" "$build/bin/libKorvel.Agent.Common.so" "$root/bin/"
probe="$root/bin/korvel_common_probe"
coproc STAND_IN { exec /usr/bin/python3 Tests/Peers/management_server.py --port 0 --lifetime 120 \
                       --log "$root/work/requests.jsonl" 2> "$root/work/stand-in.err"; }
trap 'kill "$STAND_IN_PID" 2> /dev/null || true; rm -rf "$root"' EXIT
read -r port <&"${STAND_IN[0]}"
url="http://127.0.0.1:$port/conserver"
cat > "$root/bin/agent.config" <<XML
<?xml version="1.0" encoding="utf-8"?>
<Configuration><communication port="8080" registerPeriod="5"><serverAddress><url>$url</url></serverAddress></communication><profile id="42"/></Configuration>
XML

echo "== the stand-in listens on 127.0.0.1:$port"
echo "== configuration";     "$probe" config-manager > /dev/null && echo "  agent.config read and encrypted in place"
echo "== registration";      "$probe" client register "$url"
echo "== package question";  "$probe" rest head "$url" 0 17
printf '{"inventory":{"name":"demo"}}' > "$root/work/HOST.jsontabulo"
echo "== outbox upload";     "$probe" outbox "$root/work/HOST.jsontabulo" > /dev/null && "$probe" client upload "$url" .jsontabulo \
                               && echo "  the out folder holds $(ls "$root/etc/Korvel/Korvel AGENT 9/out" | wc -l) files"
echo "== task statuses";     "$probe" client enqueue 1 3 && "$probe" client flush "$url" && echo "  three queued messages sent"
echo "== what the stand-in received"
/usr/bin/python3 -c 'import json, sys
for line in open(sys.argv[1]):
    r = json.loads(line)
    print(" ", r["method"], r["target"])' "$root/work/requests.jsonl"
echo "== the agent's log"
sed 's/^/  /' "$root/etc/Korvel/Korvel AGENT 9/logs/Korvel.Agent.log"
