#!/usr/bin/env bash
# Builds the Debian package from the built tree, unpacks it into a temporary root and checks
# what a user gets: lintian finds no error or warning, the programs run, the desktop entry,
# metainfo and systemd units pass their validators, the icons have their sizes, and the manual
# page (its synopsis too), the completion and the HTML manual cover every command and option
# that the installed dovrex-cli's --help texts name. HARDENING is the build's DOVREX_HARDENING:
# a build without Debian's hardening flags (the test build) skips the checks of those flags.
# usage: package_test.sh BUILD-DIR SOURCE-DIR VERSION CPACK [HARDENING]
set -uo pipefail
build=$1 source=$2 version=$3 cpack=$4 hardening=${5:-ON}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0 passes=0
pass() { passes=$((passes + 1)); }
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
check() { # check DESCRIPTION COMMAND...: passes when COMMAND succeeds
    local what=$1
    shift
    if "$@"; then pass; else fail "$what"; fi
}
words() { paste -sd' ' -; } # lines to one line of words
same() { # same DESCRIPTION EXPECTED ACTUAL
    if [ "$2" == "$3" ]; then pass; else fail "$1: expected [$2], got [$3]"; fi
}

# --- the package ---------------------------------------------------------------------------
# cpack installs the already built tree into its own staging folder below $tmp.
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log"
    echo "FAIL: cpack"
    exit 1
fi
debs=("$tmp"/pkg/dovrex_"$version"_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    ls "$tmp/pkg"
    echo "FAIL: no single dovrex_${version}_*.deb"
    exit 1
fi
deb=${debs[0]}

same "package name" dovrex "$(dpkg-deb -f "$deb" Package)"
same "package version" "$version" "$(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
# From dpkg-shlibdeps (the libraries both programs link) and the run-time loaded platform plugins.
for dep in libqt6core6 libqt6widgets6 libssl3 libc6 qt6-qpa-plugins; do
    check "Depends names $dep: $depends" grep -qE "(^|, )$dep( |,|$)" <<<"$depends"
done
description=$(dpkg-deb -f "$deb" Description)
check "description has a summary and a long text" test "$(wc -l <<<"$description")" -ge 3
check "description lines of at most 80 characters" test "$(awk 'length > 80' <<<"$description" | wc -l)" -eq 0

maintainer=$(dpkg-deb -f "$deb" Maintainer)
same "package maintainer" "Dovrex developers <dovrex-devel@example.org>" "$maintainer"
contents=$(dpkg -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|')
for file in /usr/share/doc/dovrex/copyright /usr/share/doc/dovrex/changelog.gz /usr/share/doc-base/dovrex \
    /usr/share/lintian/overrides/dovrex /lib/systemd/system/dovrex-scan@.service \
    /lib/systemd/system/dovrex-scan@.timer /usr/lib/systemd/user/dovrex-scan@.service \
    /usr/lib/systemd/user/dovrex-scan@.timer /lib/systemd/system/dovrex-web-scan@.service \
    /lib/systemd/system/dovrex-web-scan@.timer /usr/lib/systemd/user/dovrex-web-scan@.service \
    /usr/lib/systemd/user/dovrex-web-scan@.timer; do
    check "package holds $file" grep -qx -- "$file" <<<"$contents"
done

# --- lintian: no error and no warning; each info tag left has an override with its reason -------
if command -v lintian >/dev/null 2>&1; then
    suppress=()
    if [ "$hardening" != ON ]; then
        echo "SKIP: hardening tags (this build has no Debian hardening flags; scripts/package.sh has)"
        suppress=(--suppress-tags hardening-no-fortify-functions,hardening-no-bindnow,hardening-no-relro)
    fi
    lintian -i -EvIL +pedantic "${suppress[@]}" "$deb" >"$tmp/lintian.log" 2>&1
    # The "updat" override matches only where the compiler copies "dovrex-cli update: " in two
    # pieces (the optimised builds); a build that keeps it whole leaves that override unused.
    same "lintian errors and warnings" "" \
        "$(grep -E '^[EW]: ' "$tmp/lintian.log" | grep -v ': mismatched-override spelling-error-in-binary updat update ' || true)"
    same "lintian info and pedantic tags not overridden" "" "$(grep -E '^[IP]: ' "$tmp/lintian.log")"
else
    echo "SKIP: lintian not installed"
fi

root=$tmp/root
dpkg -x "$deb" "$root"
usr=$root/usr
bin=$usr/bin
share=$usr/share

# --- the programs --------------------------------------------------------------------------
for program in dovrex dovrex-cli; do
    check "$program installed" test -x "$bin/$program"
    # No display at all: --version is answered before the window's application starts.
    versionText=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin/$program" --version 2>&1)
    same "$program --version" "$program $version" "$(head -n 1 <<<"$versionText")"
done
# The command line's second line names the MD5 path its digests use.
check "dovrex-cli --version names the MD5 path: $versionText" \
    grep -qE '^MD5: (avx512|avx2|openssl), ' <<<"$(sed -n 2p <<<"$versionText")"
nodisplay() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }
windowhelp=$(nodisplay "$bin/dovrex" --help 2>&1)
same "dovrex --help status without a display" 0 $?
check "dovrex --help shows the usage: $windowhelp" grep -q '^usage: dovrex ' <<<"$windowhelp"
refused=$(nodisplay "$bin/dovrex" --no-such-option 2>&1 >/dev/null)
same "dovrex --no-such-option status" 2 $?
check "dovrex names the refused option: $refused" grep -q "unknown option '--no-such-option'" <<<"$refused"

if [ "$hardening" = ON ]; then
    if command -v hardening-check >/dev/null 2>&1; then
        for program in "$bin/dovrex" "$bin/dovrex-cli" "$usr/libexec/dovrex/dovrex-cli-web"; do
            # The flags Debian 12's dpkg-buildflags gives: it adds no -fcf-protection yet.
            check "hardening-check $(basename "$program")" hardening-check --quiet --nocfprotection "$program"
        done
    else
        echo "SKIP: hardening-check not installed (package devscripts)"
    fi
fi
# The web commands run in a program of their own, which dovrex-cli finds from its own folder;
# dovrex-cli itself must not load the network libraries, which would slow every local command.
webhelp=$("$bin/dovrex-cli" probe --help 2>&1)
same "installed dovrex-cli probe --help status" 0 $?
check "dovrex-cli hands probe to the installed web program" grep -q '^usage: dovrex-cli probe' <<<"$webhelp"
check "web program installed below libexec" test -x "$usr/libexec/dovrex/dovrex-cli-web"
needed=$(readelf -d "$bin/dovrex-cli" | grep NEEDED)
for library in libcurl libQt6Network; do
    check "dovrex-cli does not load $library" test "$(grep -c "$library" <<<"$needed")" -eq 0
done
help=$("$bin/dovrex-cli" --help)
same "dovrex-cli --help status" 0 $?
check "dovrex-cli --help shows the usage" grep -q '^usage: dovrex-cli' <<<"$help"

# dvxn of a file of two blocks, against the DVXN computed with md5sum: each 1,000,000-byte
# block's MD5 appended to the chain, the chain hashed again, in capitals.
head -c 1500000 /dev/urandom >"$tmp/sample.bin"
chain=""
for k in 0 1; do
    block=$(dd if="$tmp/sample.bin" bs=1000000 skip=$k count=1 2>/dev/null | md5sum | cut -c1-32)
    chain=$(printf '%s%s' "$chain" "$block" | md5sum | cut -c1-32)
done
same "installed dovrex-cli dvxn" "1500000 ${chain^^} $tmp/sample.bin" "$("$bin/dovrex-cli" dvxn "$tmp/sample.bin")"

# --- desktop entry, metainfo, icons --------------------------------------------------------
desktops=("$share"/applications/*.desktop)
check "one desktop entry" test ${#desktops[@]} -eq 1 -a -f "${desktops[0]}"
desktop=${desktops[0]}
check "desktop-file-validate $desktop" desktop-file-validate "$desktop"
entry() { sed -n "s/^$1=//p" "$desktop"; }
# Docks match a window to its entry by the class the window gives X11: Qt's is the application
# name the program sets.
same "desktop entry StartupWMClass" Dovrex "$(entry StartupWMClass)"
# ... and the class the installed window really gives, on a virtual X server.
if command -v Xvfb >/dev/null 2>&1 && command -v xprop >/dev/null 2>&1 && command -v xwininfo >/dev/null 2>&1; then
    mkdir -p "$tmp/home" "$tmp/run" && chmod 700 "$tmp/run"
    Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$tmp/display" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
    display=:$(head -1 "$tmp/display")
    # Under AddressSanitizer, libxkbcommon-x11 (not ours) reads a length-bounded string with
    # strndup, which strict string checks take for an overflow: leave them out for this window.
    ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0 \
        HOME=$tmp/home XDG_RUNTIME_DIR=$tmp/run DISPLAY=$display QT_QPA_PLATFORM=xcb "$bin/dovrex" >/dev/null 2>&1 &
    window=$!
    classes=""
    for _ in $(seq 300); do
        for id in $(DISPLAY=$display xwininfo -root -tree 2>/dev/null | awk '/"Dovrex":/ { print $1 }'); do
            classes+=$(DISPLAY=$display xprop -id "$id" WM_CLASS 2>/dev/null | sed -n 's/^WM_CLASS(STRING) = //p')
        done
        [ -n "$classes" ] && break
        sleep 0.1
    done
    kill "$window" "$xvfb" 2>/dev/null
    wait "$window" "$xvfb" 2>/dev/null
    same "the window's WM_CLASS" "\"dovrex\", \"$(entry StartupWMClass)\"" "$classes"
else
    echo "SKIP: Xvfb, xprop or xwininfo missing: the window's class is not checked"
fi
check "desktop entry starts an installed program" test -x "$bin/$(entry Exec | cut -d' ' -f1)"
icon=$(entry Icon)
check "scalable icon $icon" test -f "$share/icons/hicolor/scalable/apps/$icon.svg"
for size in 16 22 24 32 48 64 128 256; do
    png=$share/icons/hicolor/${size}x$size/apps/$icon.png
    # A PNG's width and height are the big-endian words at bytes 16 and 20.
    same "$png size" "$size $size" "$(od -An -tu4 --endian=big -j16 -N8 "$png" 2>/dev/null | xargs)"
done

metainfos=("$share"/metainfo/*.metainfo.xml)
check "one metainfo file" test ${#metainfos[@]} -eq 1 -a -f "${metainfos[0]}"
metainfo=${metainfos[0]}
check "appstreamcli validate --no-net $metainfo" appstreamcli validate --no-net "$metainfo"
check "metainfo launches the desktop entry" grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "$metainfo"
check "metainfo releases this version" grep -q "<release version=\"$version\"" "$metainfo"

# --- what dovrex-cli's --help texts name ----------------------------------------------------
# The commands: the indented words under "commands:"; a command's options: every --word in its
# --help text (-h/--help aside, which every command takes); the exit statuses: the numbers that
# follow "Exit status:" or a ";".
mapfile -t commands < <(sed -n '/^commands:/,/^$/s/^  \([a-z][a-z0-9-]*\) .*/\1/p' <<<"$help")
check "dovrex-cli --help lists commands" test ${#commands[@]} -ge 4
options() { "$bin/dovrex-cli" "$1" --help | grep -oE -- '--[a-z][a-z0-9-]*' | grep -vx -- --help | sort -u; }
mapfile -t statuses < <(tr '\n' ' ' <<<"$help" | grep -oE '(Exit status:|;) [0-9]+ ' | grep -oE '[0-9]+')
same "exit statuses in --help" "0 1 2 130" "${statuses[*]}"

# --- the manual pages ----------------------------------------------------------------------
man1=$share/man/man1
for page in dovrex-cli dovrex; do
    check "$page.1.gz installed" test -f "$man1/$page.1.gz"
    lint=$(mandoc -Tlint -W warning "$man1/$page.1.gz" 2>&1)
    same "mandoc -Tlint $page.1" "" "$lint"
done
man=$(zcat "$man1/dovrex-cli.1.gz" | sed 's/\\-/-/g')
section() { # the source lines of a .SH or .SS, up to the next heading
    awk -v head="$1" '$0 == head { on = 1; next } /^\.S[HS] / { on = 0 } on' <<<"$man"
}
# The synopsis lines of a command: every ".SY" block whose first word after the program is it,
# joined to one line.
synopsis() {
    section ".SH SYNOPSIS" | awk -v command="$1" '
        /^\.SY / { on = 0; first = 1; next }
        /^\.YS/ { on = 0; next }
        first { first = 0; on = ($2 == command); if (on) printf "\n" }
        on { printf "%s ", $0 }'
}
for command in "${commands[@]}"; do
    text=$(section ".SS $command")
    lines=$(synopsis "$command")
    check "man page has a subsection for $command" test -n "$text"
    check "man page synopsis shows $command" test -n "$lines"
    for option in $(options "$command"); do
        check "man page describes $command $option" grep -qE -- "^\.(B|BI|BR) $option( |$)" <<<"$text"
        check "man page synopsis shows $command $option" grep -qE -- "(^|[ \"])$option([ \"]|$)" <<<"$lines"
    done
done
# A command's synopsis line opens with its own ".SY": none runs on from the line before.
same "synopsis commands without their .SY" "" \
    "$(section ".SH SYNOPSIS" | awk '/^\.B [a-z]/ && prev !~ /^\.SY / { print } { prev = $0 }')"
for option in --help --version; do
    check "man page describes $option" grep -qE -- "^\.(B|BR) .*$option( |,|$)" <<<"$(section ".SH OPTIONS")"
done
exits=$(section ".SH EXIT STATUS" | awk 'prev == ".TP" { print $2 } { prev = $0 }' | words)
same "man page exit statuses" "${statuses[*]}" "$exits"

# --- bash completion -----------------------------------------------------------------------
completion=$share/bash-completion/completions/dovrex-cli
check "completion installed" test -f "$completion"
mkdir -p "$tmp/work/folder one" && touch "$tmp/work/file.fls"
complete_words() { # prints the sorted completions of the command line "$@" (last word: the one being completed)
    (cd "$tmp/work" && bash --norc --noprofile -c '
        source "$1" || exit 1
        shift
        function=$(complete -p dovrex-cli | grep -oE -- "-F [^ ]+" | cut -c4-)
        COMP_WORDS=("$@")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE="$*"
        COMP_POINT=${#COMP_LINE}
        "$function" dovrex-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@" | sed '/^$/d' | sort | words)
}
same "dovrex-cli <TAB>" "$(printf '%s\n' "${commands[@]}" --help --version | sort | words)" \
    "$(complete_words dovrex-cli '')"
for command in "${commands[@]}"; do
    same "dovrex-cli $command --<TAB>" "$( (options "$command"; echo --help) | sort | words)" \
        "$(complete_words dovrex-cli "$command" --)"
done
same "dovrex-cli scan --base <TAB> completes folders" "folder one" "$(complete_words dovrex-cli scan --base '')"
same "dovrex-cli sc<TAB>" "scan" "$(complete_words dovrex-cli sc)"

# --- the HTML manuals the Help menu opens --------------------------------------------------
doc=$share/doc/dovrex
guide=$doc/user-guide.html
check "user guide installed" test -f "$guide"
while IFS= read -r heading; do
    check "user guide has its heading '$heading'" grep -qF "<h2>$heading</h2>" "$guide"
done < <(sed -n 's/^## //p' "$source/docs/user-guide.md" | sed "s/&/\&amp;/g; s/\"/\&quot;/g;")
# The guide is for users: none of the README's developer sections, and the installed program.
for heading in "Set-up (Debian 12)" Benchmarks Layout; do
    check "user guide has no developer section '$heading'" test "$(grep -cF "<h2>$heading</h2>" "$guide")" -eq 0
done
check "user guide's cron line runs /usr/bin/dovrex-cli" grep -qF '/usr/bin/dovrex-cli scan --check' "$guide"
check "user guide names no build folder" test "$(grep -c 'build/src' "$guide")" -eq 0
check "doc-base registers the guide" grep -qx "Index: /usr/share/doc/dovrex/user-guide.html" "$share/doc-base/dovrex"
for image in $(grep -oE '<img src="[^"]+"' "$guide" | cut -d'"' -f2); do
    check "user guide picture $image installed" test -f "$doc/$image"
done
manual=$doc/dovrex-cli.html
check "command-line manual installed" test -f "$manual"
for command in "${commands[@]}"; do
    check "command-line manual has $command" grep -q "<h2 class=\"Ss\" id=\"$command\"" "$manual"
done

# --- the systemd units of the daily check ---------------------------------------------------
units=$root/lib/systemd/system
userUnits=$usr/lib/systemd/user
service=$units/dovrex-scan@.service
for unit in dovrex-scan@ dovrex-web-scan@; do
    for folder in "$units" "$userUnits"; do
        check "$folder/$unit.service checks without accepting" grep -qxF \
            'ExecStart=/usr/bin/dovrex-cli scan --check $DOVREX_OPTIONS --log %S/dovrex/%i.log %S/dovrex/%i.fls' \
            "$folder/$unit.service"
        check "$folder/$unit.service's private state folder" grep -qx 'StateDirectoryMode=0700' "$folder/$unit.service"
        for line in OnCalendar=daily Persistent=true 'RandomizedDelaySec=.*' WantedBy=timers.target; do
            check "$unit.timer has $line" grep -qx "$line" "$folder/$unit.timer"
        done
    done
done
# The system's local check reads every file and has no network; the web check has the network.
for line in ProtectSystem=strict 'ReadWritePaths=%S/dovrex' PrivateTmp=yes ProtectHome=read-only \
    PrivateNetwork=yes CapabilityBoundingSet=CAP_DAC_READ_SEARCH NoNewPrivileges=yes \
    SystemCallFilter=@system-service ProtectKernelTunables=yes ProtectKernelModules=yes ProtectKernelLogs=yes; do
    check "the local check's sandbox has $line" grep -qx "$line" "$service"
done
check "the web check may use the network" test "$(grep -c '^PrivateNetwork=' "$units/dovrex-web-scan@.service")" -eq 0
if command -v systemd-analyze >/dev/null 2>&1; then
    # An instance of each template. verify runs ExecStart's program and the Documentation's
    # manual page from this system: they are taken from the unpacked package instead.
    mkdir -p "$tmp/units"
    for unit in dovrex-scan@ dovrex-web-scan@; do
        sed "s|/usr/bin/dovrex-cli|$bin/dovrex-cli|" "$units/$unit.service" >"$tmp/units/${unit}etc.service"
        cp "$units/$unit.timer" "$tmp/units/${unit}etc.timer"
        verify=$(MANPATH=$share/man systemd-analyze verify "$tmp/units/${unit}etc.service" \
            "$tmp/units/${unit}etc.timer" 2>&1)
        same "systemd-analyze verify status of $unit: $verify" 0 $?
        same "systemd-analyze verify says nothing of $unit" "" "$verify"
        # The sandbox's score: 0 is the best, "OK" reaches to 4.9; the units aim at 3.0 at most.
        score=$(systemd-analyze security --offline=yes "$tmp/units/${unit}etc.service" 2>&1 |
            sed -n 's/.*Overall exposure level for .*: \([0-9.]*\) .*/\1/p')
        echo "systemd-analyze security: $unit.service scores $score"
        check "$unit.service scores at most 3.0 ($score)" awk -v s="$score" 'BEGIN { exit !(s != "" && s <= 3.0) }'
    done
else
    echo "SKIP: systemd-analyze not installed: the units are not verified"
fi

echo "package test: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
