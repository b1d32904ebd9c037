# The program harness: runs an agent program from a copy of the bin folder under a test root of its
# own, inside a PID namespace of its own, under a time limit. Source it from bash:
#   . Tests/EndToEnd/harness.sh
#   harness_init BIN_FOLDER [PROGRAM [PLUG-IN...]]    copy of the program, the shared library and the
#                                                    plug-ins (file names or paths) into $H_BIN
#   harness_config [FILE]                            the fixture "agent.config" (or FILE) beside it
#   harness_run SECONDS 'SCRIPT'                     runs SCRIPT in a fresh PID namespace (with a tmpfs
#                                                    of its own on /dev/shm); its status. With H_HOSTNAME
#                                                    set, also in a UTS namespace of that host name
#   harness_cipher_kdf / harness_decrypt_padded FILE  the test cipher's key+IV (from $KORVEL_CIPHER_MATERIAL,
#                                                    else the installed etc/Korvel/agent-cipher.key); an
#                                                    encrypted agent.config's text
#   agent_log_all                                    the service log with its rotated parts
# Inside SCRIPT (the namespace's first process is the harness's shell, never the program, so the
# program gets the signals a test sends it):
#   agent_start ARGS...        starts the program in the working folder $H_WORK (behind the command
#                              prefix $H_RUNNER when set, valgrind for example; with the fixture
#                              machine's stubs first on its PATH when $MACHINE_BIN is set); its pid
#                              is $AGENT_PID
#   agent_wait [SECONDS]       waits for its end (SIGKILL after the bound, 30 s by default); the exit
#                              status goes to $H_ROOT/status and is the function's status
#   agent_run ARGS...          agent_start, then agent_wait
#   agent_signal SIGNAL        sends SIGNAL to the program
#   agent_stop [SECONDS]       SIGTERM, then agent_wait (SIGKILL after the bound)
#   wait_for_line TEXT [FILE] [SECONDS]   waits until FILE (the service log) holds a line with TEXT
#   user_program_start         starts the user program of $H_BIN (user-mode) as the account 65534 in the
#                              background, in $H_WORK (stubs first on its PATH as agent_start's); its
#                              output goes to $H_ROOT/user.stdout and user.stderr, its pid is $!
#   user_program_stop PID [SECONDS]  SIGTERM to that user program, SIGKILL after the bound (10 s)
# Paths: $H_ROOT (KORVEL_ROOT of the program), $H_BIN, $H_WORK, $H_SERVICE (service folders),
# $H_LOG (the service log), $HOME (below the root), $H_USER_LOG (the user folders' log).
# Run under ctest the root lies inside the launcher's root; run by hand, a temporary folder that
# harness_cleanup (called at exit) removes.

harness_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The launcher's root, when there is one; every copy goes below it.
H_PARENT_ROOT=${H_PARENT_ROOT-${KORVEL_ROOT:-}}

harness_init() {
  local bin=$1 program=${2:-Korvel.Agent.NuclixService}
  shift 2 2> /dev/null || shift $#
  # A plug-in given where the program belongs would be run as the program (and crash).
  case $program in
    *.so | *.so.* | */*)
      echo "harness_init: \"$program\" is no program of the bin folder (BIN_FOLDER [PROGRAM [PLUG-IN...]])" >&2
      return 1
      ;;
  esac
  if [ -n "${H_PARENT_ROOT:-}" ]; then
    H_ROOT=$(mktemp -d "$H_PARENT_ROOT/harness-XXXXXX")
  else
    H_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/korvel-harness-XXXXXX")
    H_OWN_ROOTS="${H_OWN_ROOTS:-} $H_ROOT"
    trap harness_cleanup EXIT
  fi
  H_PROGRAM=$program
  H_BIN=$H_ROOT/bin
  H_WORK=$H_ROOT/work
  H_SERVICE="$H_ROOT/etc/Korvel/Korvel AGENT 9"
  H_LOG="$H_SERVICE/logs/Korvel.Agent.log"
  mkdir -p "$H_BIN" "$H_WORK" "$H_ROOT/home/tester"
  cp "$bin/$program" "$bin/libKorvel.Agent.Common.so" "$H_BIN/" || return 1
  local plugin
  for plugin in "$@"; do
    case $plugin in
      */*) cp "$plugin" "$H_BIN/" || return 1 ;;
      *) cp "$bin/$plugin" "$H_BIN/" || return 1 ;;
    esac
  done
  install -m 600 "$harness_here/../Fixtures/cipher/test-material.bin" "$H_ROOT/cipher-material.bin"
  export KORVEL_ROOT=$H_ROOT KORVEL_TESTING=1 HOME=$H_ROOT/home/tester LC_ALL=C.UTF-8 TZ=UTC0
  export KORVEL_CIPHER_MATERIAL=$H_ROOT/cipher-material.bin
  H_USER_LOG="$HOME/Korvel/Korvel AGENT 9/logs/Korvel.Agent.log"
  export H_ROOT H_PROGRAM H_BIN H_WORK H_SERVICE H_LOG H_USER_LOG
}

harness_cleanup() {
  local folder
  [ "${KORVEL_KEEP_TEST_ROOT:-}" = 1 ] && return 0
  for folder in ${H_OWN_ROOTS:-}; do rm -rf "$folder"; done
}

harness_config() {
  if [ -n "${1:-}" ]; then
    cp "$1" "$H_BIN/agent.config"
  else
    cat > "$H_BIN/agent.config" <<'XML'
<?xml version="1.0" encoding="utf-8"?>
<Configuration><communication port="9026" registerPeriod="60"><serverAddress><url>http://127.0.0.1:9/conserver</url></serverAddress></communication><profile id="42"/></Configuration>
XML
  fi
}

# The agent cipher's key and IV (64 and 32 hexadecimal digits, as one text) derived with openssl from
# the installed test material.
harness_cipher_kdf() {
  # An installed agent reads its material at the product path below the root.
  local material=${KORVEL_CIPHER_MATERIAL:-$H_ROOT/etc/Korvel/agent-cipher.key}
  openssl kdf -keylen 48 -kdfopt digest:SHA1 -kdfopt hexpass:"$(head -c 100 "$material" | od -An -v -tx1 | tr -d ' \n')" \
    -kdfopt hexsalt:"$(tail -c 10 "$material" | od -An -v -tx1 | tr -d ' \n')" -kdfopt iter:1000 PBKDF2 | tr -d ':'
}

# The plain text of a file the agent encrypted with zero padding ("agent.config").
harness_decrypt_padded() {
  local kdf
  kdf=$(harness_cipher_kdf)
  openssl enc -d -aes-256-cbc -nopad -K "${kdf:0:64}" -iv "${kdf:64:32}" -in "$1" | tr -d '\0'
}

# The service log with its rotated older parts ("$H_LOG".0, .1, ...); never fails.
agent_log_all() {
  local part
  for part in "$H_LOG".[0-9]*; do
    [ -f "$part" ] && cat "$part"
  done
  [ -f "$H_LOG" ] && cat "$H_LOG"
  return 0
}

harness_run() {
  local seconds=$1 script=$2
  local file=$H_ROOT/harness-step-$RANDOM.sh
  # The namespace also gets a /dev/shm of its own, so the program's fixed IPC queue names meet no
  # other test's.
  local uts=()
  { printf '. %q\n' "$harness_here/harness.sh"
    printf 'mount -t tmpfs -o mode=1777 tmpfs /dev/shm || echo "no /dev/shm of its own" >&2\n'
    if [ -n "${H_HOSTNAME:-}" ]; then
      uts=(--uts)
      printf 'hostname %q || exit 1\n' "$H_HOSTNAME"
    fi
    printf '%s\n' "$script"; } > "$file"
  timeout --kill-after=5 "$seconds" unshare --pid --fork --mount-proc "${uts[@]}" bash "$file"
}

agent_start() {
  mkdir -p "$H_WORK"
  # H_RUNNER is a command prefix of several words (valgrind and its options): split on purpose.
  # shellcheck disable=SC2086
  # On the fixture machine (machine.sh) its stubs come first on the program's PATH.
  (cd "$H_WORK" && PATH=${MACHINE_BIN:+$MACHINE_BIN:}$PATH exec ${H_RUNNER:-} "$H_BIN/$H_PROGRAM" "$@") \
    > "$H_ROOT/stdout" 2> "$H_ROOT/stderr" &
  AGENT_PID=$!
}

agent_wait() {
  local bound=${1:-30} tenths=0 status
  while kill -0 "$AGENT_PID" 2> /dev/null && [ $tenths -lt $((bound * 10)) ]; do
    # A finished child that is not yet reaped still answers kill -0: reap it.
    if [ "$(ps -o stat= -p "$AGENT_PID" 2> /dev/null | cut -c1)" = Z ]; then break; fi
    sleep 0.1
    tenths=$((tenths + 1))
  done
  kill -0 "$AGENT_PID" 2> /dev/null && [ "$(ps -o stat= -p "$AGENT_PID" | cut -c1)" != Z ] &&
    kill -KILL "$AGENT_PID" 2> /dev/null
  wait "$AGENT_PID"
  status=$?
  echo "$status" > "$H_ROOT/status"
  return $status
}

agent_run() {
  agent_start "$@"
  agent_wait
}

agent_signal() { kill -s "$1" "$AGENT_PID" 2> /dev/null; }

agent_stop() {
  agent_signal TERM
  agent_wait "${1:-30}"
}

user_program_start() {
  (cd "$H_WORK" && PATH=${MACHINE_BIN:+$MACHINE_BIN:}$PATH exec setpriv --reuid=65534 --regid=65534 --clear-groups \
    "$H_BIN/Korvel.Agent.NuclixService.User" user-mode) > "$H_ROOT/user.stdout" 2> "$H_ROOT/user.stderr" &
}

user_program_stop() {
  local pid=$1 bound=${2:-10} tenths=0
  kill -TERM "$pid" 2> /dev/null
  while kill -0 "$pid" 2> /dev/null && [ "$(ps -o stat= -p "$pid" 2> /dev/null | cut -c1)" != Z ] &&
    [ $tenths -lt $((bound * 10)) ]; do
    sleep 0.1
    tenths=$((tenths + 1))
  done
  kill -KILL "$pid" 2> /dev/null
  wait "$pid" 2> /dev/null
  return 0
}

wait_for_line() {
  local text=$1 file=${2:-$H_LOG} bound=${3:-30} tenths=0
  until [ -f "$file" ] && grep -qF -- "$text" "$file"; do
    [ $tenths -ge $((bound * 10)) ] && return 1
    sleep 0.1
    tenths=$((tenths + 1))
  done
}

# Outside the namespace: the status of the last program run.
harness_status() { cat "$H_ROOT/status" 2> /dev/null; }
