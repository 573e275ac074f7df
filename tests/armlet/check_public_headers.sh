#!/usr/bin/env bash
# Checks that the installed headers hold the application's interface only:
# none declares the rasterizer's working record, its sort or near clipping,
# the present's copy routines, the mesh sort order or the archive's and the
# decoder's inner records, and none brings namespace tessalo into the
# global one.
#
# usage: check_public_headers.sh INCLUDE_DIR
set -u
dir=$1/tessalo
[ -f "$dir/tessalo.h" ] || { echo "FAIL: $dir/tessalo.h not staged"; exit 1; }
internal='struct (Rasterizer|SortBucket|ClipExtraTriangle|Pak|PakFile|SortzState) *\{|\b(ClipNear[A-Za-z]*|CopyLinear|CopyColumns(Down|Up)|CompareKeys|DeferTriangle|DrawSortedTriangles|RasterizeTriangle|PakSetup|PakSystem|using namespace)\b'
found=$(grep -rnHE "$internal" "$dir" | grep -vE ':[0-9]+:[[:space:]]*//')
if [ -n "$found" ]; then
  echo "FAIL: internals in the installed headers:"
  echo "$found"
  exit 1
fi
echo "$(find "$dir" -name '*.h' | wc -l) installed headers, no internals"
