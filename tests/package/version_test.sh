#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The version has one place, project(VERSION) with the release date beside
# it; what else states them must agree:
#
#   version_test.sh SOURCE_DIR VERSION DATE METAINFO MAN_PAGE...
#
# CHANGELOG.md's newest heading, debian/changelog's newest entry (version
# and date), the built metainfo's newest release and each built man page's
# header (its source field).
# Exit codes: 0 pass, 1 fail.
set -u
source=$1 version=$2 date=$3 metainfo=$4
shift 4
failed=0
check() {
    if [[ $2 == "$3" ]]; then
        echo "ok: $1: $2"
    else
        echo "FAIL: $1 says \"$2\", not \"$3\""
        failed=1
    fi
}

check "CHANGELOG.md's newest heading" "$(grep -m1 '^## ' "$source/CHANGELOG.md")" "## $version ($date)"
check "debian/changelog's newest entry" "$(head -n1 "$source/debian/changelog")" "lumask2 ($version) unstable; urgency=medium"
stamp=$(grep -m1 '^ -- ' "$source/debian/changelog" | sed 's/.*>  //')
check "debian/changelog's newest date" "$(date -u -d "$stamp" +%F 2>/dev/null)" "$date"
check "the metainfo's newest release" "$(grep -m1 -o '<release [^>]*>' "$metainfo")" \
    "<release version=\"$version\" date=\"$date\"/>"
# .TH NAME SECTION "DATE" "lumask2 VERSION" ...: the page's own date aside.
for page in "$@"; do
    check "$(basename "$page")'s source" "$(grep -m1 '^\.TH ' "$page" | grep -o '"lumask2 [^"]*"')" "\"lumask2 $version\""
done
((failed == 0)) && echo "PASS"
exit "$failed"
