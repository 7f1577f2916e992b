#!/usr/bin/env bash
# Builds, then shows every panel, help text and message box on a virtual X server at scale 1 and
# 1.5 and saves them under docs/screens/scale-1 and docs/screens/scale-1.5.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
for scale in 1 1.5; do
    QT_SCALE_FACTOR=$scale xvfb-run -a -s "-screen 0 1280x1024x24" \
        build/tools/dovrex-screens "docs/screens/scale-$scale"
done
