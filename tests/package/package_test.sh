#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package, built from the tree as a packager builds it:
#
#   package_test.sh STEP SOURCE_DIR WORK_DIR VERSION [EXPECTED_POINTS]
#
# STEP is one of
#   build     dpkg-buildpackage -us -uc -b in a copy of SOURCE_DIR's files
#             (WORK_DIR/src, emptied first), without a compiler warning; the
#             package lands in WORK_DIR
#   contents  dpkg-deb -c lists exactly the files of expected_files.txt
#   lintian   lintian reports nothing on the build, not even at --pedantic
#   run       the packaged lumask2, from a dpkg -x tree, on an X server of its
#             own as an ordinary user with a home of its own: its start-up
#             curve's points file goes to ~/.local/state/lumask2/ (0700),
#             nothing beside the executable (EXPECTED_POINTS prints it)
#
# Exit codes: 0 pass, 1 fail, 77 skipped (a tool is missing).
set -u
source "$(dirname -- "${BASH_SOURCE[0]}")/../display/common.sh"

if (($# < 4)); then
    echo "usage: $0 build|contents|lintian|run SOURCE_DIR WORK_DIR VERSION [EXPECTED_POINTS]" >&2
    exit 1
fi
step=$1 source=$2 work=$3 version=$4 helper=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
arch=$(dpkg --print-architecture 2>/dev/null)
deb=$work/lumask2_${version}_$arch.deb

# The built package, for the steps after the build: where the build could
# not run for want of its tools, they skip too.
need_package() {
    [[ -s $deb ]] && return
    have dpkg-buildpackage && have dh || skip "no package built (no dpkg-buildpackage or dh)"
    fail "no $deb: the build step failed"
}

build_step() {
    local tool
    for tool in dpkg-buildpackage dh; do
        have "$tool" || skip "no $tool (scripts/deps.sh --tests installs dpkg-dev and debhelper)"
    done
    make_own_dir "$work" .package_test
    copy_tree "$source" "$work/src"
    [[ -x $work/src/debian/rules ]] || fail "no debian/rules in the copy of $source"
    (cd "$work/src" && DEB_BUILD_OPTIONS=parallel=4 dpkg-buildpackage -us -uc -b) >"$work/build.log" 2>&1 ||
        { tail -40 "$work/build.log"; fail "dpkg-buildpackage failed"; }
    [[ -s $deb ]] || fail "no $(basename "$deb") (has the version $version a debian/changelog entry?)"
    # The compiler's warnings, under the distribution's flags (fortified,
    # hardened) that the plain build does not use.
    local warnings
    warnings=$(grep -E '^[^ :]+:[0-9]+:[0-9]+: warning:' "$work/build.log")
    [[ -z $warnings ]] || fail "the package's build warns:
$warnings"
    echo "ok: built $(basename "$deb"), $(stat -c %s "$deb") bytes"
}

contents_step() {
    need_package
    local listed expected
    # The files, without their directories: "./usr/bin/lumask2" as "/usr/bin/lumask2".
    listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print substr($6, 2) }' | sort)
    expected=$(grep -v '^#' "$here/expected_files.txt" | sort)
    [[ $listed == "$expected" ]] || fail "the package's files differ from expected_files.txt:
$(diff <(echo "$expected") <(echo "$listed"))"
    local field
    for field in Package:lumask2 Version:"$version"; do
        [[ $(dpkg-deb -f "$deb" "${field%%:*}") == "${field#*:}" ]] || fail "${field%%:*} is not ${field#*:}"
    done
    echo "ok: $(wc -l <<<"$listed") files as expected"
}

lintian_step() {
    have lintian || skip "no lintian (scripts/deps.sh --tests installs it)"
    local changes=$work/lumask2_${version}_$arch.changes out
    need_package
    # Everything it has to say, down to the pedantic and the informational;
    # its warning about running as root aside. Its caches go to a temporary
    # directory of this step's own, which it would leave behind.
    rm -rf -- "$work/lintian-tmp"
    mkdir -- "$work/lintian-tmp" || fail "cannot make $work/lintian-tmp"
    out=$(TMPDIR=$work/lintian-tmp lintian --pedantic --display-info --display-experimental "$changes" 2>&1 |
        grep -v '^running with root privileges is not recommended!$')
    rm -rf -- "$work/lintian-tmp"
    [[ -z $out ]] || fail "lintian: $out"
    echo "ok: lintian --pedantic says nothing"
}

run_step() {
    [[ ${QT_QPA_PLATFORM:-} == xcb && -n ${DISPLAY:-} ]] ||
        skip "no X server of its own (bench/with_xvfb.sh starts one where Xvfb is installed)"
    need_package
    [[ -x $helper ]] || fail "no helper for the expected points: $helper"
    # In a directory of its own that an other user can reach, wherever the
    # build tree is; global, for the EXIT trap that removes it once the
    # function has returned.
    app_pid=
    run=$(mktemp -d) || fail "no temporary directory"
    trap 'stop "$app_pid"; rm -rf -- "$run"' EXIT
    mkdir -p -- "$run/home" "$run/runtime" || fail "cannot make $run"
    dpkg -x "$deb" "$run/tree" || fail "dpkg -x failed"
    "$helper" 3 100 150 500 150 500 450 100 450 >"$run/expected" || fail "$helper failed"
    chmod 755 "$run"
    chmod 700 "$run/runtime"
    # As root, the program runs as nobody: the user a package's program
    # meets in /usr/bin, one who may not write beside it.
    local as_user=()
    if (($(id -u) == 0)); then
        chown 65534:65534 "$run/home" "$run/runtime"
        as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    fi
    local exec_line program
    exec_line=$(sed -n 's/^Exec=//p' "$run/tree/usr/share/applications/org.lumask.lumask2.desktop")
    [[ $exec_line == /usr/bin/lumask2 ]] || fail "the desktop entry runs \"$exec_line\", not /usr/bin/lumask2"
    program=$run/tree$exec_line
    local points=$run/home/.local/state/lumask2/zzzLumask.txt
    (cd / && exec env -u XDG_STATE_HOME HOME="$run/home" XDG_RUNTIME_DIR="$run/runtime" "${as_user[@]}" "$program") \
        >"$run/app.log" 2>&1 &
    app_pid=$!
    await_points_file "$run/expected" "$points" "$run/app.log" "in the state directory"
    kill -TERM "$app_pid"
    wait "$app_pid"
    local status=$?
    app_pid=
    ((status == 0)) || fail "exit status $status after SIGTERM"
    [[ $(stat -c %a "$run/home/.local/state/lumask2") == 700 ]] || fail "the state directory is not 0700"
    [[ $(ls -A "$run/tree/usr/bin" | tr '\n' ' ') == "lumask-smooth lumask2 " ]] ||
        fail "beside the executable: $(ls -A "$run/tree/usr/bin")"
    [[ ! -s $run/app.log ]] || fail "the program said: $(cat "$run/app.log")"
    echo "ok: the packaged program saved ~/${points#"$run"/home/}"
}

case $step in
    build) build_step ;;
    contents) contents_step ;;
    lintian) lintian_step ;;
    run) run_step ;;
    *) fail "unknown step $step" ;;
esac
echo "PASS"
