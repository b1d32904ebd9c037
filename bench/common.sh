# Shared by the bench scripts (sourced): the test-only cipher material, timing helpers and the goal lines.

# bench_test_cipher WORK: installs the test-only cipher material in WORK for the agent
# (KORVEL_CIPHER_MATERIAL) and sets `key` and `iv` to the agent cipher's key and IV in hex, for
# `openssl enc -aes-256-cbc -K "$key" -iv "$iv"`.
bench_test_cipher() {
    local here
    here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    install -m 600 "$here/../Tests/Fixtures/cipher/test-material.bin" "$1/material.key"
    export KORVEL_CIPHER_MATERIAL=$1/material.key
    read -r key iv < <(python3 - "$1/material.key" <<'PY'
import hashlib, sys
data = open(sys.argv[1], 'rb').read()
d = hashlib.pbkdf2_hmac('sha1', data[:100], data[100:110], 1000, 80)
print(d[:32].hex(), d[32:48].hex())
PY
)
}

# bench_best_of_three COMMAND...: prints "seconds peak-kB": the best wall time of three runs and the
# largest resident set of any process they started.
bench_best_of_three() {
    python3 - "$@" <<'PY'
import resource, subprocess, sys, time
best = None
for _ in range(3):
    start = time.perf_counter()
    subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    best = elapsed if best is None else min(best, elapsed)
print(f"{best:.3f} {resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss}")
PY
}

# bench_cpu_seconds COMMAND...: prints the processor time (user and system) of one run of COMMAND
# and everything it started, a figure that a busy machine changes less than the wall time.
bench_cpu_seconds() {
    python3 - "$@" <<'PY'
import resource, subprocess, sys
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
print(f"{usage.ru_utime + usage.ru_stime:.3f}")
PY
}

# bench_goal FIGURE OP BOUND WHAT...: prints one line "goal WHAT: FIGURE (OP BOUND) met", or
# "missed" when FIGURE OP BOUND does not hold (OP: <=, <, >=, > or =; FIGURE and BOUND numbers, an
# optional unit after the bound's digits, as in 1.5x or 20ms, is printed and ignored). A FIGURE
# that is not a number (a step that gave none) is missed.
bench_goal() {
    local figure=$1 op=$2 bound=$3
    shift 3
    awk -v f="$figure" -v op="$op" -v b="$bound" -v what="$*" 'BEGIN {
        n = b; sub(/[^0-9.eE+-].*$/, "", n)
        number = f ~ /^[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?$/
        if (!number) ok = 0
        else if (op == "<=") ok = f + 0 <= n + 0
        else if (op == "<") ok = f + 0 < n + 0
        else if (op == ">=") ok = f + 0 >= n + 0
        else if (op == ">") ok = f + 0 > n + 0
        else if (op == "=") ok = f + 0 == n + 0
        else { print "bench_goal: no such comparison: " op > "/dev/stderr"; exit 2 }
        printf "goal %s: %s (%s %s) %s\n", what, f, op, b, ok ? "met" : "missed"
    }'
}

# bench_goals: copies its input to its output, turning each line "goal FIGURE OP BOUND WHAT..." (as
# the scripts' python3 reports print them) into bench_goal's line.
bench_goals() {
    local line figure op bound what
    while IFS= read -r line; do
        if [[ $line == "goal "* ]]; then
            read -r _ figure op bound what <<< "$line"
            bench_goal "$figure" "$op" "$bound" "$what"
        else
            printf '%s\n' "$line"
        fi
    done
}
