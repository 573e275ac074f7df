#!/usr/bin/env bash
# The armlet check of the linked form (cmake/check_armlet_objects.sh) on
# real objects: the armlet library's own objects pass; of the refused
# fixtures, the strlen call and the float arithmetic are each named with
# their function.
#
# usage: check_linked_rules.sh CHECK NM OBJDUMP CXXFILT SANITIZE ARMLET_OBJECTS REFUSED_OBJECTS
set -u
check=$1 nm=$2 objdump=$3 cxxfilt=$4 sanitize=$5 good=$6 refused=$7
failed=0
fail() { echo "FAIL: $*"; failed=1; }

out=$(bash "$check" "$nm" "$objdump" "$cxxfilt" "$sanitize" "" "$good" 2>&1) ||
  fail "the armlet library's objects were refused:"$'\n'"$out"
count=$(IFS=';'; set -- $good; echo $#)
[ "$count" -gt 30 ] || fail "only $count armlet objects checked"

IFS=';' read -ra objects <<<"$refused"
for o in "${objects[@]}"; do
  case $(basename "$o") in
    uses_strlen*) expected='CountLetters\(char const\*\) uses strlen' ;;
    uses_float*) expected='Average\(int, int\) uses floating point' ;;
    *) fail "unknown fixture $o"; continue ;;
  esac
  if out=$(bash "$check" "$nm" "$objdump" "$cxxfilt" "$sanitize" "" "$o" 2>&1); then
    fail "$(basename "$o") passed the check"
  elif ! printf '%s\n' "$out" | grep -qE "$expected"; then
    fail "$(basename "$o"): the message does not name the function:"$'\n'"$out"
  fi
done
[ $failed -eq 0 ] && echo "armlet objects pass ($count); strlen and float refused with their functions named"
exit $failed
