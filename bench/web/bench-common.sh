# Shared by the web benchmark scripts (sourced, not run): a fixture process started under a
# temporary root, and the timing and verdict helpers. Every request stays on 127.0.0.1.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY

# start_fixture NAME FIXTURE [ARGS...]: makes ROOT and HOME below it, starts FIXTURE ROOT ARGS...
# (it runs until its standard input closes at exit) and waits for it to write ROOT/ready.
start_fixture() {
    local name=$1 fixture=$2
    shift 2
    ROOT=$(mktemp -d "/tmp/dovrex-$name-bench.XXXXXX")
    export HOME=$ROOT/home
    mkdir -p "$HOME"
    exec 3> >("$fixture" "$ROOT" "$@")
    trap 'exec 3>&-; sleep 1; rm -rf "$ROOT"' EXIT
    for _ in $(seq 600); do [ -e "$ROOT/ready" ] && break; sleep 0.1; done
    [ -e "$ROOT/ready" ] || { echo "the fixture did not start" >&2; exit 1; }
}

wall_ms() {
    local start end status=0
    start=$(date +%s%N)
    "$@" >/dev/null 2>"$ROOT/last.err" || status=$?
    end=$(date +%s%N)
    # dovrex-cli scan exits 1 when it finds something: a valid outcome, not a failure here.
    [ "$status" -le 1 ] || { cat "$ROOT/last.err" >&2; exit 1; }
    echo $(((end - start) / 1000000))
}
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
verdict() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { r = a / b; printf "%.3fx (target <= %sx) %s", r, t, (r <= t ? "PASS" : "FAIL") }'; }
