#!/usr/bin/env bash
# Runs a window test where a screen reader would meet the window: on a virtual X server, with a
# D-Bus session of its own, the AT-SPI bus a reader listens on (started by D-Bus on first use),
# and that bus told a screen reader is running (what Orca sets when it starts), so that Qt's
# accessibility bridge is live.
#   with-screen-reader-bus.sh PROGRAM [ARGS...]
set -euo pipefail
if [ $# -lt 1 ]; then
    echo "usage: with-screen-reader-bus.sh PROGRAM [ARGS...]" >&2
    exit 2
fi
if [ ! -e /usr/share/dbus-1/services/org.a11y.Bus.service ]; then
    echo "with-screen-reader-bus.sh: no AT-SPI bus service (Debian package at-spi2-core)" >&2
    exit 2
fi
# The X keyboard library bounds its strndup by length, which the sanitizer's strict string checks
# take for an overflow; the test's own code is checked as the others are.
if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- bash -c '
    set -euo pipefail
    if ! dbus-send --session --print-reply=literal --reply-timeout=20000 --dest=org.a11y.Bus /org/a11y/bus \
        org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:ScreenReaderEnabled \
        variant:boolean:true >/dev/null; then
        echo "with-screen-reader-bus.sh: the AT-SPI bus did not start" >&2
        exit 2
    fi
    QT_QPA_PLATFORM=xcb "$@"' with-screen-reader-bus "$@"
