#!/usr/bin/env bash
# The tools' include check against a small tree: one include added at a time
# to a tree that keeps its floors, and whether the check refuses it (with the
# file named) or lets it pass.
#   check_tool_includes_test.sh CHECK_SCRIPT WORK_DIR
set -euo pipefail
check=${1:?usage: check_tool_includes_test.sh CHECK_SCRIPT WORK_DIR}
work=${2:?usage: check_tool_includes_test.sh CHECK_SCRIPT WORK_DIR}

# FILE|INCLUDED PATH|expected (pass or refused)
cases=(
  "tools/pak/main.cpp|tools/lib/command_line/arguments.h|pass"
  "tools/pak/main.cpp|tools/pak/pak.h|pass"
  "tools/pak/main.cpp|formats/status_text.h|pass"
  "tools/pak/main.cpp|tools/meshconv/meshconv.h|refused"
  "tools/pak/main.cpp|host/host.h|refused"
  "tools/generators/logogen/logogen.cpp|tools/pak/pak.h|refused"
  "tools/generators/logogen/logogen.cpp|tools/generators/assetgen/assets.h|refused"
  "tools/generators/assetgen/main.cpp|tools/generators/assetgen/assets.h|pass"
  "tools/lib/command_line/arguments.h|tools/lib/sandbox/sandbox.h|pass"
  "tools/lib/command_line/arguments.h|tools/generators/assetgen/assets.h|refused"
  "tools/lib/command_line/arguments.h|setup/appmgr/appmgr.h|refused"
  "tools/lib/command_line/arguments.h|host/host.h|refused"
  "setup/main.cpp|setup/launcher.h|pass"
  "setup/main.cpp|tools/lib/command_line/arguments.h|pass"
  "setup/main.cpp|setup/appmgr/appmgr.h|refused"
  "setup/appmgr/main.cpp|setup/launcher.h|refused"
  "setup/appmgr/main.cpp|tools/pak/pak.h|refused"
  "setup/appmgr/main.cpp|host/command_line.h|refused"
)

fresh_tree() {
  rm -rf "$work" && mkdir -p "$work"
  local f
  for f in tools/pak/main.cpp tools/pak/pak.h tools/meshconv/meshconv.h \
           tools/generators/logogen/logogen.cpp tools/generators/assetgen/main.cpp \
           tools/generators/assetgen/assets.h tools/lib/command_line/arguments.h \
           tools/lib/sandbox/sandbox.h setup/main.cpp setup/launcher.h \
           setup/appmgr/main.cpp setup/appmgr/appmgr.h; do
    mkdir -p "$work/$(dirname "$f")"
    printf '#include <string>\n#include "runtime/bytes.h"\n' >"$work/$f"
  done
}

failed=0
fresh_tree
if ! out=$(bash "$check" "$work" 2>&1); then
  echo "FAIL: the tree that keeps its floors is refused: $out"
  failed=1
fi
for c in "${cases[@]}"; do
  IFS='|' read -r file target expected <<<"$c"
  fresh_tree
  printf '#include "%s"\n' "$target" >>"$work/$file"
  if out=$(bash "$check" "$work" 2>&1); then got=pass; else got=refused; fi
  if [ "$got" != "$expected" ]; then
    echo "FAIL: $file including $target: $got, expected $expected ($out)"
    failed=1
  elif [ "$got" = refused ] && ! grep -q "^$file:3: .*($target)" <<<"$out"; then
    echo "FAIL: $file including $target refused without naming the file, line and include: $out"
    failed=1
  fi
done
rm -rf "$work"
[ "$failed" = 0 ] && echo "every case as expected (${#cases[@]} includes)"
exit "$failed"
