#!/usr/bin/env bash
# The menu entry and the software-centre metadata pass Debian's own validators, and the metadata's
# newest release is the version being built (a version bump without release notes fails here).
#   metadata_test.sh DATA-FOLDER VERSION
set -euo pipefail
data=$1
version=$2

desktop-file-validate "$data/org.kestrune.Kestrune.desktop"
appstreamcli validate --no-net --explain "$data/org.kestrune.Kestrune.metainfo.xml"

newest=$(grep -o '<release version="[^"]*"' "$data/org.kestrune.Kestrune.metainfo.xml" | head -n 1 | cut -d'"' -f2)
[ "$newest" = "$version" ] || { echo "FAIL: newest release in the metadata is '$newest', the build is $version"; exit 1; }
changelog=$(dpkg-parsechangelog -l "$data/debian/changelog" -S Version)
[ "$changelog" = "$version" ] || { echo "FAIL: the Debian changelog is at '$changelog', the build is $version"; exit 1; }
echo "metadata valid for $version"
