#!/usr/bin/env bash
# Builds the Debian package from the built tree, unpacks it into a temporary root and checks
# what a user gets: the programs run, the desktop entry and metainfo pass their validators,
# the icons have their sizes, and the manual page, the completion and the HTML manual cover
# every command and option that the installed dovrex-cli's --help texts name.
# usage: package_test.sh BUILD-DIR SOURCE-DIR VERSION CPACK
set -uo pipefail
build=$1 source=$2 version=$3 cpack=$4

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

root=$tmp/root
dpkg -x "$deb" "$root"
usr=$root/usr
bin=$usr/bin
share=$usr/share

# --- the programs --------------------------------------------------------------------------
for program in dovrex dovrex-cli; do
    check "$program installed" test -x "$bin/$program"
    # No display at all: --version is answered before the window's application starts.
    same "$program --version" "$program $version" \
        "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin/$program" --version 2>&1)"
done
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
for command in "${commands[@]}"; do
    text=$(section ".SS $command")
    check "man page has a subsection for $command" test -n "$text"
    check "man page synopsis shows $command" grep -qx ".B $command\( .*\)\?" <<<"$(section ".SH SYNOPSIS")"
    for option in $(options "$command"); do
        check "man page describes $command $option" grep -qE -- "^\.(B|BI|BR) $option( |$)" <<<"$text"
    done
done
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
    check "user guide has the README's heading '$heading'" grep -qF "<h2>$heading</h2>" "$guide"
done < <(sed -n 's/^## //p' "$source/README.md" | sed 's/&/\&amp;/g; s/"/\&quot;/g')
for image in $(grep -oE '<img src="[^"]+"' "$guide" | cut -d'"' -f2); do
    check "user guide picture $image installed" test -f "$doc/$image"
done
manual=$doc/dovrex-cli.html
check "command-line manual installed" test -f "$manual"
for command in "${commands[@]}"; do
    check "command-line manual has $command" grep -q "<h2 class=\"Ss\" id=\"$command\"" "$manual"
done

echo "package test: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
