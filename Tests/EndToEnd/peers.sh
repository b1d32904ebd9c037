# The peers of an end-to-end run, on 127.0.0.1 only: the management-server stand-in and a mosquitto
# broker, each on a free port, each ended by its pid. Source it from bash:
#   . Tests/EndToEnd/peers.sh
#   peers_init FOLDER                           where configurations, logs and ports go
#   peers_start_stand_in SCENARIO [ARGS...]     the stand-in (more arguments: --tls, --log-answers, ...);
#                                               sets STAND_IN_PID, STAND_IN_PORT, STAND_IN_LOG (its request log)
#   peers_start_mosquitto                       a plain listener; sets MQTT_PID, MQTT_PORT, MQTT_LOG
#   peers_stop                                  ends both (SIGTERM, then SIGKILL after 5 s); also at exit
#                                               when the caller sets no EXIT trap of its own
peers_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
PEERS_STAND_IN=${PEERS_STAND_IN:-$peers_here/../Peers/management_server.py}

peers_init() {
  PEERS_FOLDER=$1
  mkdir -p "$PEERS_FOLDER"
  STAND_IN_PID="" MQTT_PID=""
  export PEERS_FOLDER
}

# A loopback port nobody listens on now (bound, then released).
peers_free_port() {
  /usr/bin/python3 -S -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])'
}

peers_start_stand_in() {
  local scenario=$1
  shift
  STAND_IN_LOG=$PEERS_FOLDER/stand-in.requests.jsonl
  : > "$PEERS_FOLDER/stand-in.port"
  /usr/bin/python3 "$PEERS_STAND_IN" --port 0 --scenario "$scenario" --log "$STAND_IN_LOG" \
    --lifetime "${PEERS_LIFETIME:-900}" "$@" > "$PEERS_FOLDER/stand-in.port" 2> "$PEERS_FOLDER/stand-in.err" &
  STAND_IN_PID=$!
  local tenths=0
  until [ -s "$PEERS_FOLDER/stand-in.port" ]; do
    if [ $tenths -ge 150 ] || ! kill -0 "$STAND_IN_PID" 2> /dev/null; then
      echo "the stand-in did not start:" >&2
      cat "$PEERS_FOLDER/stand-in.err" >&2
      return 1
    fi
    sleep 0.1
    tenths=$((tenths + 1))
  done
  STAND_IN_PORT=$(head -1 "$PEERS_FOLDER/stand-in.port")
  export STAND_IN_PID STAND_IN_PORT STAND_IN_LOG
}

peers_start_mosquitto() {
  MQTT_LOG=$PEERS_FOLDER/mosquitto.log
  local config=$PEERS_FOLDER/mosquitto.conf attempt tenths
  for attempt in 1 2 3; do
    MQTT_PORT=$(peers_free_port)
    {
      echo "persistence false"
      echo "log_type all"
      echo "log_dest file $MQTT_LOG"
      echo "listener $MQTT_PORT 127.0.0.1"
      echo "allow_anonymous true"
    } > "$config"
    [ "$(id -u)" = 0 ] && echo "user root" >> "$config"
    : > "$MQTT_LOG"
    /usr/sbin/mosquitto -c "$config" > "$PEERS_FOLDER/mosquitto.err" 2>&1 &
    MQTT_PID=$!
    tenths=0
    while [ $tenths -lt 50 ] && kill -0 "$MQTT_PID" 2> /dev/null; do
      # "Opening ... listen socket" comes before the bind (a port taken meanwhile ends mosquitto after
      # it); "running" comes once every listener is bound.
      if grep -q "Opening ipv4 listen socket on port $MQTT_PORT" "$MQTT_LOG" 2> /dev/null &&
         grep -q "mosquitto version .* running" "$MQTT_LOG" 2> /dev/null && kill -0 "$MQTT_PID" 2> /dev/null; then
        export MQTT_PID MQTT_PORT MQTT_LOG
        return 0
      fi
      sleep 0.1
      tenths=$((tenths + 1))
    done
    kill "$MQTT_PID" 2> /dev/null
    wait "$MQTT_PID" 2> /dev/null
    MQTT_PID=""
  done
  echo "mosquitto did not start:" >&2
  cat "$PEERS_FOLDER/mosquitto.err" "$MQTT_LOG" >&2
  return 1
}

peers_stop_one() {
  local pid=$1 tenths=0
  [ -n "$pid" ] || return 0
  kill "$pid" 2> /dev/null || return 0
  while kill -0 "$pid" 2> /dev/null && [ $tenths -lt 50 ]; do
    sleep 0.1
    tenths=$((tenths + 1))
  done
  kill -9 "$pid" 2> /dev/null || true
  wait "$pid" 2> /dev/null
  return 0
}

peers_stop() {
  peers_stop_one "${STAND_IN_PID:-}"
  peers_stop_one "${MQTT_PID:-}"
  STAND_IN_PID="" MQTT_PID=""
}

[ -z "$(trap -p EXIT)" ] && trap peers_stop EXIT
