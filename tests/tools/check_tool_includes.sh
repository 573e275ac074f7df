#!/usr/bin/env bash
# The tools' floors, read from their includes: a tool program's folder
# (tools/NAME/) includes no other program's folder and nothing of the host
# shell (host/); the shared libraries (tools/lib/) include no program's
# folder. What two programs share lives in tools/lib/, and the formats the
# host and the tools share in formats/.
#   check_tool_includes.sh SOURCE_DIR
set -euo pipefail
src=${1:?usage: check_tool_includes.sh SOURCE_DIR}
cd "$src/tools"
bad=0
for dir in */; do
  name=${dir%/}
  [ "$name" = lib ] && continue
  while IFS= read -r hit; do
    echo "tools/$hit: a tool program includes another program's folder or the host shell"
    bad=1
  done < <(grep -rnE '#include "(host/|tools/)' "$name" --include='*.cpp' --include='*.h' |
           grep -vE "#include \"tools/($name|lib)/" || true)
done
while IFS= read -r hit; do
  echo "tools/$hit: a shared tool library includes a program's folder or the host shell"
  bad=1
done < <(grep -rnE '#include "(host/|tools/)' lib --include='*.cpp' --include='*.h' |
         grep -v '#include "tools/lib/' || true)
[ "$bad" = 0 ] && echo "tools: every include keeps to its floor"
exit "$bad"
