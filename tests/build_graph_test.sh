#!/usr/bin/env bash
# The build says what the includes say: every library in CMakeLists.txt
# links exactly the folders its sources and their headers include, none
# twice; it names the folders that hold a seam beside their library.
# Usage: tests/build_graph_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"

# Each add_library and target_link_libraries call as one line.
calls=$(tr '\n' ' ' <CMakeLists.txt | grep -o '\(add_library\|target_link_libraries\)([^)]*)')

declare -A folder_of sources_of
while read -r name rest; do
  files=$(grep -o 'src/[a-z]*/[A-Za-z0-9]*\.cpp' <<<"$rest" || true)
  folder=$(grep -o 'src/[a-z]*/' <<<"$files" | sort -u || true)
  [ -n "$folder" ] || folder="src/${name#tallowmire_}/"  # a header-only library is named for its folder
  [ "$(wc -w <<<"$folder")" -eq 1 ] || { echo "FAIL: $name spans $folder"; exit 1; }
  folder_of[$name]=${folder#src/}
  sources_of[$name]=$files
done < <(sed -n 's/^add_library(\(tallowmire_[a-z_]*\) \(.*\))$/\1 \2/p' <<<"$calls")

failed=0
for name in "${!folder_of[@]}"; do
  folder=${folder_of[$name]%/}
  files=${sources_of[$name]}
  [ -n "$files" ] || files=$(ls src/"$folder"/*.h)
  for f in $files; do [ -e "${f%.cpp}.h" ] && files+=" ${f%.cpp}.h"; done
  included=$(cat $files | sed -n 's|^#include "\([a-z]*\)/.*|\1|p' | grep -vx "$folder" | sort -u || true)
  links=$(sed -n "s/^target_link_libraries($name \(.*\))$/\1/p" <<<"$calls" | grep -o 'tallowmire_[a-z_]*' || true)
  twice=$(sort <<<"$links" | uniq -d)
  [ -z "$twice" ] || { echo "FAIL: $name links $twice twice"; failed=1; }
  linked=$(for l in $links; do f=${folder_of[$l]:-?}; echo "${f%/}"; done | grep -vx "$folder" | sort -u || true)
  if [ "$included" != "$linked" ]; then
    echo "FAIL: $name (src/$folder) includes [$(echo $included)] but links [$(echo $linked)]"
    failed=1
  fi
done

# Libraries per folder: one, and seams named for what they cut off.
for folder in $(printf '%s\n' "${folder_of[@]}" | sort | uniq -d); do
  names=$(for n in "${!folder_of[@]}"; do if [ "${folder_of[$n]}" = "$folder" ]; then echo "$n"; fi; done | sort)
  echo "note: src/$folder holds $(echo $names)"
done
[ $failed -eq 0 ] && echo "every library links what it includes"
exit $failed
