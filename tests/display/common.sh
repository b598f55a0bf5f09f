# SPDX-License-Identifier: MIT
# What the scripts of the real-display tests share, and those that run the
# installed or packaged program; sourced, not run.

# Prints a failure and ends the script; its EXIT trap cleans up.
fail() {
    echo "FAIL: $*"
    exit 1
}
skip() {
    echo "SKIP: $*"
    exit 77
}
have() { command -v "$1" >/dev/null 2>&1; }

# Shows a log or file, bounded whatever went wrong: its first and last 40
# lines, each cut at 500 bytes (an X server that cannot make its socket
# tries every display number and writes some 300,000 lines).
show_log() {  # FILE [cat -v]
    [[ -s $1 ]] || return 0
    local lines view=(cat)
    [[ ${2:-} == -v ]] && view=(cat -v)
    lines=$(wc -l <"$1")
    if ((lines <= 80)); then
        "${view[@]}" -- "$1" | cut -b 1-500
    else
        head -n 40 -- "$1" | "${view[@]}" | cut -b 1-500
        echo "... ($((lines - 80)) lines left out) ..."
        tail -n 40 -- "$1" | "${view[@]}" | cut -b 1-500
    fi
}

stop() {  # PID: ends a process of ours, if it runs
    [[ -n $1 ]] || return 0
    kill "$1" 2>/dev/null
    # One that has not ended 30 s after SIGTERM is killed (weston once hung
    # so at its exit on a loaded machine); an ended one waits as a zombie
    # until the wait below.
    local stat state deadline=$((SECONDS + 30))
    while { read -r stat <"/proc/$1/stat"; } 2>/dev/null; do
        state=${stat##*) } state=${state%% *}
        [[ $state == Z ]] && break
        if ((SECONDS >= deadline)); then
            echo "pid $1 ($(cat "/proc/$1/comm" 2>/dev/null)) did not end within 30 s of SIGTERM: killed" >&2
            break
        fi
        sleep 0.05
    done
    kill -KILL "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}

# Waits up to $1 seconds for the command after it to succeed.
wait_until() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
}

# Waits up to 60 s for the program app_pid to write FILE as EXPECTED holds
# it; where the program ends first or the time runs out, shows its LOG and
# fails, naming PLACE as where the file was to be.
await_points_file() {  # EXPECTED FILE LOG PLACE
    local deadline=$((SECONDS + 60))
    until cmp -s "$1" "$2"; do
        kill -0 "$app_pid" 2>/dev/null || { show_log "$3"; fail "the program exited before writing its file"; }
        ((SECONDS < deadline)) || { show_log "$3"; fail "no start-up points file $4 within 60 s"; }
        sleep 0.1
    done
}

# The visible top-level windows named NAME, one id a line, within 60 s.
# xdotool gives up when a window goes away while it looks (a manager's own
# at its start): it is asked again then.
windows_named() {  # NAME
    local deadline=$((SECONDS + 60)) found
    until found=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null) && [[ -n $found ]]; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
    echo "$found"
}
window_named() { windows_named "$1" | head -n 1; }  # NAME: the first

# Grabs what window WID shows to FILE once two grabs a second apart agree:
# the paints under way are over. Within 60 s; GRAB is grab_window.
grab_settled() {  # GRAB WID FILE
    local deadline=$((SECONDS + 60)) last=$3.last
    "$1" "$2" "$last" || fail "cannot grab the window"
    while :; do
        sleep 1
        "$1" "$2" "$3" || fail "cannot grab the window"
        cmp -s -- "$3" "$last" && { rm -f -- "$last"; return 0; }
        ((SECONDS < deadline)) || fail "the window's picture did not settle within 60 s: $3"
        mv -- "$3" "$last"
    done
}

# Empties DIR, or makes it, and puts MARKER in it: only a directory that
# holds the marker, its test's sign that it made it, is ever emptied.
make_own_dir() {  # DIR MARKER
    if [[ -e $1 && ! -e $1/$2 && -n $(ls -A -- "$1" 2>/dev/null) ]]; then
        fail "$1 exists and was not made by this test; not touching it"
    fi
    rm -rf -- "$1"
    mkdir -p -- "$1" && touch "$1/$2" || fail "cannot make $1"
}

# Copies the source tree's own files to DEST, not its build directories:
# those git knows of (and new ones it does not ignore) where the tree is a
# checkout's top, else all of them (a copy of the tree inside another
# checkout is no checkout of its own).
copy_tree() {  # SOURCE DEST
    mkdir -p -- "$2" || fail "cannot make $2"
    if [[ $(git -C "$1" rev-parse --show-toplevel 2>/dev/null) == "$(cd "$1" && pwd -P)" ]]; then
        (cd "$1" && git ls-files -z --cached --others --exclude-standard |
            xargs -0 cp --parents -t "$2" 2>/dev/null)
    else
        (cd "$1" && tar -c --exclude='./build*' --exclude='./obj-*' . | tar -x -C "$2")
    fi
}

# Empties DIR, or makes it (make_own_dir), and sets `work` to its absolute
# path; a new temporary directory, kept, without DIR.
make_work_dir() {  # DIR
    local marker=.display_test_work
    work=$1
    if [[ -n $work ]]; then
        make_own_dir "$work" "$marker"
    else
        work=$(mktemp -d "${TMPDIR:-/tmp}/display_test.XXXXXX") || exit 1
        touch "$work/$marker"
    fi
    work=$(cd -- "$work" && pwd)
}

# A runtime directory of the test's own, as the toolkit wants one.
make_runtime_dir() {
    mkdir -p -m 700 "$work/runtime" || fail "cannot make $work/runtime"
}

# Starts Xvfb on a free display number, which it reports itself (so that
# parallel runs never collide); sets xvfb_pid and display_number. Without
# -noreset the server resets whenever its last client leaves (a check that
# the display answers, a helper of the accessibility bus) and refuses the
# next one while it does.
start_xvfb() {  # WIDTHxHEIGHT XVFB_OPTIONS...
    local size=$1
    shift
    Xvfb -displayfd 3 -screen 0 "${size}x24" -noreset "$@" 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    local i
    for ((i = 0; i < 600; i++)); do
        [[ $(cat "$work/display" 2>/dev/null) == *[0-9]* ]] && break
        kill -0 "$xvfb_pid" 2>/dev/null || { show_log "$work/xvfb.log"; fail "Xvfb did not start"; }
        sleep 0.1
    done
    display_number=$(tr -dc 0-9 <"$work/display")
    [[ -n $display_number ]] || fail "Xvfb reported no display number within 60 s"
}

# An X server of the script's own for one program at a time, both ended
# when the script ends; sets DISPLAY, and app_pid is the program's to set.
serve_display() {  # WIDTHxHEIGHT
    xvfb_pid= app_pid=
    trap 'stop "$app_pid"; stop "$xvfb_pid"' EXIT
    trap 'exit 1' INT TERM HUP
    start_xvfb "$1" -nolisten tcp
    export DISPLAY=:$display_number
}

need_tools() {  # TOOL...: exits 77, skipped, unless each is installed
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: $tool is not installed (scripts/deps.sh installs it)"
            exit 77
        fi
    done
}
