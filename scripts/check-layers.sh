#!/usr/bin/env bash
# Fails when an include under src/ points from a lower layer to a higher one, or when folders
# include each other (directly or round a longer loop). The layers, each using only those before
# it: base <- the core files of fls, local, web, socket <- the widget files (those built into
# dovrex_ui: gui/kit and the panels gui/main, gui/local, gui/web) <- the window (gui/window)
# <- app. cli uses base, the core files and itself only. Each folder under gui/ counts as a
# folder of its own. Once gui/ exists, every widget file lives there: a file outside gui/ built
# into dovrex_ui, or one under gui/ built into another library, fails too.
# (Before the widgets moved under gui/, kit/ and shell/ held what gui/kit and gui/window hold, and
# the panels lived beside their engines; both layouts are checked.)
# Beside the layers, the network library: no file of dovrex_core (base and the core files of the
# folders that build into it) and no file of dovrex-cli includes a file of a folder that builds
# into dovrex_net; only the sources of dovrex-cli-web may.
# And no core file of base, fls, local, web or socket names an event pump (processEvents,
# YieldThrice, EventPump, QEventLoop): the engines run on workers or in the window's own loop.
# Usage: check-layers.sh [SRC-DIR]
set -euo pipefail
src=${1:-"$(dirname "$0")/../src"}
cd "$src"

shopt -s nullglob
engines=" fls local web socket kit "
folders=(base fls local web socket kit shell app cli)
for dir in gui/*/; do
    folders+=("${dir%/}")
done
# A file's folder, into $folder: its first folder below src/, or its first two under gui/.
folderOf() {
    case "$1" in
    gui/*/*)
        local rest=${1#gui/}
        folder=gui/${rest%%/*}
        ;;
    *) folder=${1%%/*} ;;
    esac
}

# The widget files: every source a CMakeLists.txt adds to dovrex_ui, with its header.
declare -A widget=()
while read -r path; do
    widget[$path]=1
    widget[${path%.cpp}.h]=1
done < <(for list in */CMakeLists.txt gui/*/CMakeLists.txt; do
    dir=${list%/CMakeLists.txt}
    awk -v dir="$dir" '
        /target_sources\(dovrex_ui/ { inside = 1 }
        inside { for (i = 1; i <= NF; i++) if ($i ~ /\.cpp\)?$/) { f = $i; sub(/\)$/, "", f); print dir "/" f } }
        inside && /\)/ { inside = 0 }' "$list"
done)

failed=0
if [[ -d gui ]]; then
    for path in "${!widget[@]}"; do
        if [[ $path != gui/* && -e $path ]]; then
            echo "$path: a widget file outside gui/" >&2
            failed=1
        fi
    done
    for list in gui/*/CMakeLists.txt; do
        if grep -qE 'target_sources\((dovrex_core|dovrex_net)' "$list"; then
            echo "$list: a file under gui/ built into a core library" >&2
            failed=1
        fi
    done
fi

# The engines never turn the window's loop themselves.
while IFS= read -r -d '' file; do
    path=${file#./}
    [[ -z ${widget[$path]:-} ]] || continue
    while IFS= read -r hit; do
        echo "$path:$hit: an event pump in a core file" >&2
        failed=1
    done < <(grep -nwE 'processEvents|YieldThrice|EventPump|QEventLoop' "$path" | cut -d: -f1)
done < <(find ./base ./fls ./local ./web ./socket -type f \( -name '*.h' -o -name '*.cpp' \) -print0 2>/dev/null)

# The folders whose core files build into dovrex_net.
declare -A netFolder=()
for list in */CMakeLists.txt; do
    grep -q 'target_sources(dovrex_net' "$list" && netFolder[${list%/CMakeLists.txt}]=1
done
# The command line's files built into dovrex-cli-web alone (not into dovrex-cli too), with their
# headers.
programSources() {
    awk -v program="$1" '
        $0 ~ "add_executable\\(" program "[ )]" || $0 ~ "add_executable\\(" program "$" { inside = 1 }
        inside { for (i = 1; i <= NF; i++) if ($i ~ /\.cpp\)?$/) { f = $i; sub(/\)$/, "", f); print "cli/" f } }
        inside && /\)/ { inside = 0 }' cli/CMakeLists.txt
}
declare -A cliWeb=()
while read -r path; do
    cliWeb[$path]=1
    cliWeb[${path%.cpp}.h]=1
done < <(programSources dovrex-cli-web)
while read -r path; do
    unset "cliWeb[$path]" "cliWeb[${path%.cpp}.h]"
done < <(programSources dovrex-cli)

# Whether a file may include the network library's files.
usesNet() {
    local dir=${1%%/*}
    case "$dir" in
    base) return 1 ;;
    cli) [[ -n ${cliWeb[$1]:-} ]] ;;
    shell | app | gui) return 0 ;;
    *) [[ -n ${netFolder[$dir]:-} || -n ${widget[$1]:-} ]] ;;
    esac
}

# Layer of a file path below src/; cli has a rule of its own and sorts above everything.
layer() {
    local folder
    folderOf "$1"
    case "$folder" in
    base) echo 0 ;;
    shell | gui/window) echo 3 ;;
    gui/*) echo 2 ;;
    app) echo 4 ;;
    cli) echo 5 ;;
    *)
        if [[ $engines == *" $folder "* ]]; then
            if [[ -n ${widget[$1]:-} ]]; then echo 2; else echo 1; fi
        else
            echo 9
        fi
        ;;
    esac
}

names=(base "engine core" panel window app cli)
declare -A reaches=()

while IFS= read -r -d '' file; do
    from=${file#./}
    folderOf "$from"
    fromDir=$folder
    fromLayer=$(layer "$from")
    while IFS= read -r target; do
        folderOf "$target"
        toDir=$folder
        [[ " ${folders[*]} " == *" $toDir "* || $toDir == gui/* ]] || continue
        toLayer=$(layer "$target")
        bad=""
        if [[ $toLayer == 9 || $fromLayer == 9 ]]; then
            bad="a folder outside the layers"
        elif [[ $fromDir == cli ]]; then
            [[ $toLayer == 0 || $toLayer == 1 || $toDir == cli ]] || bad="cli uses base and the engines' core files only"
        elif ((toLayer > fromLayer)); then
            bad="upwards, from ${names[fromLayer]} to ${names[toLayer]}"
        fi
        if [[ -z $bad && -n ${netFolder[${target%%/*}]:-} ]] && ! usesNet "$from"; then
            bad="into the network library, from a file of dovrex_core or dovrex-cli"
        fi
        if [[ -n $bad ]]; then
            echo "$from: #include \"$target\": $bad" >&2
            failed=1
        fi
        [[ $toDir == "$fromDir" ]] || reaches[$fromDir,$toDir]=1
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find . -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

# Folder loops: close the folder graph and look for a folder that reaches itself.
for k in "${folders[@]}"; do
    for i in "${folders[@]}"; do
        [[ -n ${reaches[$i,$k]:-} ]] || continue
        for j in "${folders[@]}"; do
            [[ -n ${reaches[$k,$j]:-} ]] && reaches[$i,$j]=1
        done
    done
done
for i in "${folders[@]}"; do
    if [[ -n ${reaches[$i,$i]:-} ]]; then
        echo "$i/ includes a folder that includes $i/ again" >&2
        failed=1
    fi
done

if ((failed)); then
    exit 1
fi
echo "layers: no include points upwards, none into the network library from the core or dovrex-cli, no folders include each other, and no core file pumps events"
