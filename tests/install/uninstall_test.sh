#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The uninstall target takes an install back:
#
#   uninstall_test.sh BUILD_DIR WORK_DIR
#
# into a prefix that holds things of its own (a file beside the programs, an
# empty man directory): a stripped install, then uninstall, leaves the
# prefix as it was; into a DESTDIR that did not exist: uninstall leaves no
# DESTDIR. A second uninstall finds nothing to do.
# CMAKE names the cmake to use (default: cmake on PATH).
# Exit codes: 0 pass, 1 fail.
set -u
source "$(dirname -- "${BASH_SOURCE[0]}")/../display/common.sh"
build=$1 work=$2
cmake=${CMAKE:-cmake}
export LUMASK_INSTALL_RECORD=$work/install_record.txt

# Every path below $1 with its type, owner and mode.
snapshot() { (cd "$1" && find . -printf '%y %u %m %p\n' | sort); }
uninstall() {
    "$cmake" --build "$build" --target uninstall >"$work/uninstall.log" 2>&1 ||
        { cat "$work/uninstall.log"; fail "the uninstall target failed"; }
}

make_own_dir "$work" .uninstall_test
mkdir -p -- "$work/prefix/bin" "$work/prefix/share/man/man1" || fail "cannot make $work"
echo "the user's own" >"$work/prefix/bin/other"
before=$(snapshot "$work/prefix")

"$cmake" --install "$build" --prefix "$work/prefix" --strip >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "cmake --install --strip failed"; }
for program in lumask2 lumask-smooth; do
    [[ -x $work/prefix/bin/$program ]] || fail "no bin/$program"
    ! readelf -S "$work/prefix/bin/$program" | grep -q '\.symtab' || fail "bin/$program is not stripped"
done
uninstall
after=$(snapshot "$work/prefix")
[[ $after == "$before" ]] || fail "the prefix is not as it was:
$(diff <(echo "$before") <(echo "$after"))"
echo "ok: a prefix install, stripped, taken back"

DESTDIR=$work/stage "$cmake" --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "the DESTDIR install failed"; }
[[ -x $work/stage/usr/bin/lumask2 ]] || fail "nothing in the DESTDIR"
# Without DESTDIR now: the record says where the files went.
uninstall
[[ ! -e $work/stage ]] || fail "left in the DESTDIR: $(cd "$work/stage" && find . | head -20)"
echo "ok: a DESTDIR install taken back, the DESTDIR too"

uninstall
grep -q "Nothing to uninstall" "$work/uninstall.log" || fail "a second uninstall said: $(cat "$work/uninstall.log")"
echo "ok: a second uninstall finds nothing to do"
echo "PASS"
