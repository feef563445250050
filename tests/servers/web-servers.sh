#!/bin/sh
# Usage: web-servers.sh start|stop STATE_DIR
# Starts the tests' web servers (servers.py) in the background and returns
# once they answer, or stops them. The servers also end by themselves when
# the process that started this script (the test run) has ended, so none
# outlives its run.
set -eu
action=$1
state=$2
here=$(cd "$(dirname "$0")" && pwd)
case $action in
start)
    if [ -f "$state/servers.pid" ]; then
        kill "$(cat "$state/servers.pid")" 2>/dev/null || true
    fi
    rm -rf "$state"
    mkdir -p "$state"
    # /usr/bin/python3: the system's, whatever PATH puts first.
    setsid /usr/bin/python3 "$here/servers.py" "$state" "$PPID" >"$state/servers.log" 2>&1 </dev/null &
    echo $! >"$state/servers.pid"
    waited=0
    while [ ! -f "$state/servers.ini" ]; do
        if ! kill -0 "$(cat "$state/servers.pid")" 2>/dev/null || [ $waited -ge 300 ]; then
            echo "the web servers did not start:"
            cat "$state/servers.log" "$state/nginx-error.log" 2>/dev/null
            exit 1
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    cat "$state/servers.ini"
    ;;
stop)
    [ -f "$state/servers.pid" ] || exit 0
    pid=$(cat "$state/servers.pid")
    kill "$pid" 2>/dev/null || true
    waited=0
    while kill -0 "$pid" 2>/dev/null && [ $waited -lt 100 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$state/servers.pid"
    ;;
*)
    echo "usage: $0 start|stop STATE_DIR" >&2
    exit 2
    ;;
esac
