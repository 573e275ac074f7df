#!/usr/bin/env bash
# The tools' floors, read from their includes. The program folders are each
# tool program's folder (tools/NAME/), each generator's (tools/generators/NAME/),
# the launcher's (setup/) and the installer's (setup/appmgr/). A program
# folder includes no other program folder and nothing of the host shell
# (host/); the shared libraries (tools/lib/) include no program folder and
# nothing of the host shell either. What two programs share lives in
# tools/lib/, and the formats the host and the tools share in formats/.
#   check_tool_includes.sh SOURCE_DIR
set -euo pipefail
src=${1:?usage: check_tool_includes.sh SOURCE_DIR}
cd "$src"

programs=()
for dir in tools/*/ tools/generators/*/ setup/ setup/*/; do
  dir=${dir%/}
  case $dir in tools/lib | tools/generators) continue ;; esac
  [ -d "$dir" ] && programs+=("$dir")
done

# The program folder a path lies in (the deepest one), or nothing.
owner() {
  local path=$1 best="" p
  for p in "${programs[@]}"; do
    if [[ $path == "$p"/* && ${#p} -gt ${#best} ]]; then best=$p; fi
  done
  printf '%s' "$best"
}

bad=0
while IFS= read -r file; do
  here=$(owner "$file")
  [[ -z $here && $file != tools/lib/* ]] && continue
  while IFS=: read -r line target; do
    there=$(owner "$target")
    if [[ $target == host/* ]]; then
      echo "$file:$line: includes the host shell ($target)"
      bad=1
    elif [[ -n $there && $there != "$here" ]]; then
      if [ -n "$here" ]; then
        echo "$file:$line: the program folder $here includes another program's folder ($target)"
      else
        echo "$file:$line: a shared tool library includes a program's folder ($target)"
      fi
      bad=1
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
           sed -E 's/^([0-9]+):[^"]*"([^"]+)".*/\1:\2/' || true)
done < <(find tools setup -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
[ "$bad" = 0 ] && echo "tools: every include keeps to its floor"
exit "$bad"
