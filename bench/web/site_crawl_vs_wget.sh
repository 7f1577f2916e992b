#!/usr/bin/env bash
# Times `dovrex-cli create --site --crawl` against `wget --spider --recursive --level=inf` on the
# same site on 127.0.0.1: PAGES pages of 20 links each (19 pages and one file) and PAGES files,
# served by nginx started here. dovrex-cli runs with --jobs 8; wget has one connection (it
# cannot open more). Also the crawl's peak resident memory. Target: <= 0.5x wget's time, <= 100 MB.
# Every command runs ROUNDS times, interleaved; the median of each counts.
# With "real" for the pages, the site is a real one instead: the HTML documentation of Debian's
# cppreference-doc-en-html (4,527 files, pages, style sheets and images; REAL_SITE names another
# folder and REAL_START its start page), served as it is installed, from en/index.html.
# Usage: bench/web/site_crawl_vs_wget.sh [build folder] [rounds] [pages | real]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${1:-build}
ROUNDS=${2:-3}
PAGES=${3:-10000}
CLI=$BUILD/src/cli/dovrex-cli
[ -x "$CLI" ] || { echo "build $CLI first" >&2; exit 2; }
command -v wget >/dev/null || { echo "wget is needed" >&2; exit 2; }
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY

REAL_SITE=${REAL_SITE:-/usr/share/cppreference/doc/html}
REAL_START=${REAL_START:-en/index.html}
if [ "$PAGES" = real ]; then
    [ -f "$REAL_SITE/$REAL_START" ] ||
        { echo "no $REAL_SITE/$REAL_START: apt-get install cppreference-doc-en-html" >&2; exit 2; }
fi

ROOT=$(mktemp -d /tmp/dovrex-site-bench.XXXXXX)
export HOME=$ROOT/home
mkdir -p "$HOME" "$ROOT/www" "$ROOT/tmp"
START=site/index.html
TYPES="types { text/html html; }"
if [ "$PAGES" = real ]; then
    ln -s "$(realpath "$REAL_SITE")" "$ROOT/www/site"
    START=site/$REAL_START
    # The style sheets must say text/css, or neither program reads them.
    TYPES="include /etc/nginx/mime.types;"
else
mkdir -p "$ROOT/www/site/p" "$ROOT/www/site/f"
# Page i links the pages 19i+1 .. 19i+19 (all pages are reached within a few links) and file i.
awk -v n="$PAGES" -v dir="$ROOT/www/site" 'BEGIN {
    for (i = 0; i < n; i++) {
        page = dir "/p/" i ".html"
        printf "<!DOCTYPE html><html><head><title>page %d</title></head><body>\n", i > page
        for (k = 1; k <= 19; k++)
            printf "<a href=\"%d.html\">page %d</a>\n", (19 * i + k) % n, (19 * i + k) % n > page
        printf "<a href=\"../f/%d.bin\">file %d</a></body></html>\n", i, i > page
        close(page)
        printf "%0512d", i > (dir "/f/" i ".bin")
        close(dir "/f/" i ".bin")
    }
}'
echo '<html><body><a href="p/0.html">pages</a></body></html>' >"$ROOT/www/site/index.html"
fi
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
user=""
[ "$(id -u)" -eq 0 ] && user="user nobody nogroup;" && chmod -R a+rX "$ROOT"
cat >"$ROOT/nginx.conf" <<CONF
$user
daemon off; master_process on; worker_processes 2; pid $ROOT/nginx.pid;
error_log $ROOT/error.log warn;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $ROOT/tmp/body; proxy_temp_path $ROOT/tmp/proxy;
  fastcgi_temp_path $ROOT/tmp/fastcgi; uwsgi_temp_path $ROOT/tmp/uwsgi; scgi_temp_path $ROOT/tmp/scgi;
  $TYPES
  default_type application/octet-stream;
  server { listen 127.0.0.1:$port; root $ROOT/www; }
}
CONF
/usr/sbin/nginx -q -p "$ROOT" -e "$ROOT/error.log" -c "$ROOT/nginx.conf" &
NGINX=$!
trap 'kill $NGINX 2>/dev/null; wait $NGINX 2>/dev/null; rm -rf "$ROOT"' EXIT
for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$port/$START" && break; sleep 0.1; done
URL="http://127.0.0.1:$port/$START"

ms() { local s e; s=$(date +%s%N); "$@" >/dev/null 2>&1 || [ $? -le 1 ]; e=$(date +%s%N); echo $(((e - s) / 1000000)); }
crawl() { rm -f "$ROOT/out.fls"; "$CLI" create --site "$URL" --crawl --depth 1000 --jobs 8 "$ROOT/out.fls"; }
spider() { (cd "$ROOT" && wget --spider --recursive --level=inf --no-verbose -e robots=off "$URL" 2>/dev/null); }

# The list must hold every page and file (and index.html); of the real site, what wget reaches.
crawl >/dev/null 2>&1 || [ $? -le 1 ]  # 1: some links are errors
rows=$(($(wc -l <"$ROOT/out.fls") - 4))
if [ "$PAGES" = real ]; then
    reached=$({ cd "$ROOT" && wget --spider --recursive --level=inf --no-verbose -e robots=off "$URL" 2>&1 || true; } |
        grep -o 'URL: *[^ ]*' | sed 's/^URL: *//' | sort -u | wc -l)
    echo "the crawl listed $rows URLs; wget --spider named $reached"
else
    [ "$rows" -eq $((2 * PAGES + 1)) ] || { echo "the crawl listed $rows URLs, not $((2 * PAGES + 1))" >&2; exit 1; }
fi

OURS=() WGET=()
for round in $(seq "$ROUNDS"); do
    OURS+=("$(ms crawl)")
    WGET+=("$(ms spider)")
    echo "round $round: dovrex-cli create --site ${OURS[-1]} ms, wget --spider ${WGET[-1]} ms"
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ours=$(median "${OURS[@]}") theirs=$(median "${WGET[@]}")
rm -f "$ROOT/out.fls"
peak=$(/usr/bin/time -f %M "$CLI" create --site "$URL" --crawl --depth 1000 --jobs 8 "$ROOT/out.fls" 2>&1 >/dev/null | tail -1 || true)
echo
if [ "$PAGES" = real ]; then
    echo "medians of $ROUNDS rounds, $(realpath "$REAL_SITE") from $REAL_START:"
else
    echo "medians of $ROUNDS rounds, $PAGES pages and $PAGES files:"
fi
awk -v a="$ours" -v b="$theirs" 'BEGIN { r = a / b; printf "  create --site %d ms vs wget --spider %d ms: %.3fx (target <= 0.5x) %s\n", a, b, r, (r <= 0.5 ? "PASS" : "FAIL") }'
awk -v k="$peak" 'BEGIN { printf "  peak resident memory %.1f MB (target <= 100 MB) %s\n", k / 1024, (k <= 102400 ? "PASS" : "FAIL") }'
