#!/usr/bin/env bash
# Keeps the floor plan: which code may include which. Run from anywhere; an optional
# argument names another source tree to check (the tests feed it one with a fault).
#
#   - LIBS/, platform/ and launcher/ never include GAMES/: the launcher links only them.
#   - The game stands in layers; a file includes only its own layer and those below:
#       the shared floor < world < render < navigation, behaviour < interface < editor < shell
#     The shared floor is a set of headers that stay beside their code: app/'s shared shell
#     headers (below), the display texts, HUD state and speech bubbles of interface/
#     (CTextTree.h, HudState.h, TextBubbles.h) with the interface's globals (InterfaceGlobals.h),
#     the behaviour's globals (behaviour/BehaviourGlobals.h), what the objects' tasks ask of the screens
#     (ScreenRequests.h), the screens' pieces the renderer draws (ScreenQuads.h), what the
#     renderer asks of an object's logic (behaviour/LogicQueries.h), the watchers' lists
#     whose view cones it draws (behaviour/WatchLists.h), the device lights that the
#     world's light nodes own (render/WorldLights.h) and the device's headers at
#     GAMES/Rulo2 (DirectX.h, Enumerate.h, DirectXError.h). The world's engine files at GAMES/Rulo2
#     (Model, Texture, TexturePage) stand with world/, the device's code with render/, and
#     the shell is the rest of app/, Rulo2.* and program/. An include against the layers
#     is named in the exceptions below with its reason in a word; an exception that its
#     file no longer needs fails the check too, so that the list only shrinks.
#   - The game's subsystem folders (and the engine files at GAMES/Rulo2) include of app/
#     only the shared shell headers: AppGlobals.h, Settings.h, GameState.h,
#     GameClock.h, the game's sound manager (CGameSoundManager.h) that objects,
#     characters and screens play their sounds through, with the sound channels it is
#     built on (CSoundManager.h), the views (CameraViews.h) the editor's windows follow,
#     the saved games and plans (SaveGame.h, PlanFile.h) the screens list, the screens'
#     render table (ScreenHooks.h) the interface fills, the CD music
#     (CCdAudio.h) the options and results screens set and stop, and the gang's value drift
#     (GangValues.h) that a successful burglary's results screen applies.
#   - Only the shell (app/, Rulo2.*, program/) includes the application object (Rulo2.h),
#     the main window (app/CMainWindow.h) and the wiring (app/InstallApp.h).
#   - GetDisplayText is declared only where it is defined, in interface/.
#   - Naming: a subsystem's loose globals are declared in its globals header
#     (world/WorldGlobals.h, render/RenderGlobals.h, behaviour/BehaviourGlobals.h,
#     interface/InterfaceGlobals.h, navigation/NavigationGlobals.h, editor/EditorGlobals.h); app/
#     has the shared ones in AppGlobals.h, the settings in Settings.h and the game's state in
#     GameState.h (the lower folders may include these three) and the shell's own in
#     ShellGlobals.h. The one instance of a class may stand beside its class; a function pointer
#     is a hook slot, not a global. A global
#     has no g_ prefix, a data member no m_ prefix (anywhere in the code; texts and comments
#     aside). A table of hooks is a
#     struct S<Name>Hooks with one instance <Name>Hooks; a slot is a function pointer named
#     after what it does. A test file is <Name>_test.cpp, Name in PascalCase or the own name of
#     the source it tests (CONTRIBUTING.md).
set -uo pipefail
shopt -s lastpipe
root=${1:-"$(dirname "$0")/.."}
cd "$root" || exit 2
game=GAMES/Rulo2
failed=0

# report RULE: the offending "file:line:text" lines on stdin, if any.
report() {
  local lines
  mapfile -t lines
  while [ ${#lines[@]} -gt 0 ] && [ -z "${lines[-1]}" ]; do unset 'lines[-1]'; done
  if [ ${#lines[@]} -gt 0 ]; then
    echo "floor plan: $1"
    printf '  %s\n' "${lines[@]}"
    failed=1
  fi
}

# The .cpp and .h files of every folder a rule reads, found in one walk: a new process costs
# tens of milliseconds on a busy machine, and the tests run this check some thirty times.
mapfile -t allSources < <(find GAMES LIBS platform launcher tools tests fuzz bench -type f \
  \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort)
sources() { # sources DIR...: the files of the walk under the DIRs, in its order
  local f d
  for f in "${allSources[@]}"; do
    for d in "$@"; do
      if [[ $f == "$d"/* ]]; then
        printf '%s\n' "$f"
        break
      fi
    done
  done
}

includes() { # includes FILES...: every #include "..." line with file and line number
  [ $# -gt 0 ] || return 0
  grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$@" || true
}

sources LIBS platform launcher | xargs -r grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"GAMES/' |
  report "LIBS/, platform/ and launcher/ must not include the game"

mapfile -t engine < <(sources "$game" | grep -v -e "^$game/app/" -e "^$game/program/" -e "^$game/Rulo2\.")
shared='(AppGlobals|Settings|GameState|GameClock|CGameSoundManager|CSoundManager|CameraViews|SaveGame|PlanFile|ScreenHooks|CCdAudio|GangValues)\.h"'
# The shared floor: app/'s shared shell headers and the headers named below.
floor=""
IFS='|' read -ra shellShared <<<"${shared:1:$((${#shared} - 6))}"
for name in "${shellShared[@]}"; do floor+="app/$name.h"$'\n'; done
floor+="interface/CTextTree.h
interface/HudState.h
interface/InterfaceGlobals.h
interface/TextBubbles.h
interface/ScreenRequests.h
interface/ScreenQuads.h
behaviour/LogicQueries.h
behaviour/WatchLists.h
behaviour/BehaviourGlobals.h
render/WorldLights.h
DirectX.h
Enumerate.h
DirectXError.h"
includes "${engine[@]}" | grep "\"$game/app/" | grep -Ev "\"$game/app/$shared" |
  report "outside the shell only the shared shell headers of app/ may be included"
includes "${engine[@]}" | grep -E "\"$game/(Rulo2\.h|app/CMainWindow\.h|app/InstallApp\.h)\"" |
  report "only the shell includes the application object, the main window and the wiring"

# Exceptions to the layers: FILE INCLUDED REASON, paths under GAMES/Rulo2. The reasons:
#   draws    the world's nodes and shapes draw themselves with render's helpers
#   owns     a world object owns its behaviour (logic, tasks, lists, records)
#   passes   the game passes run the behaviour, camera and frame passes in their order
#   terrain  the terrain record, kept by the editor's terrain rules, belongs to every place
#   service  an editor service the game uses: the ground probe, the web browser dialog
#   ground   shapes are drawn into the navigation's ground map
exceptions="
world/CLocatorNode.cpp render/Markers.h draws
world/CMeshDrawing.cpp render/DeviceHelpers.h draws
world/CMeshDrawing.cpp render/EditorHelpers.h draws
world/CMeshDrawing.cpp render/FramePasses.h draws
world/CMeshDrawing.cpp render/RenderStates.h draws
world/CRootNode.cpp render/DeviceHelpers.h draws
world/MeshShape.cpp render/EditorHelpers.h draws
world/MeshShape.cpp render/Markers.h draws
world/MeshShape.cpp render/RenderStates.h draws
world/VertexBufferModels.cpp render/DeviceHelpers.h draws
world/MeshShape.cpp navigation/GroundMap.h ground
world/CObjectNode.cpp behaviour/CObjectLogic.h owns
world/CObjectNode.cpp behaviour/CTaskList.h owns
world/CWorldObject.cpp behaviour/CObjectLogic.h owns
world/CWorldObject.cpp behaviour/ObjectReferences.h owns
world/HouseFloors.cpp behaviour/CObjectLogic.h owns
world/ObjectInstances.cpp behaviour/CObjectLogic.h owns
world/ObjectInstances.cpp behaviour/Feedback.h owns
world/ObjectInstances.cpp behaviour/GameLists.h owns
world/ObjectInstances.cpp behaviour/RecordEvents.h owns
world/ObjectStates.cpp behaviour/CObjectLogic.h owns
world/ObjectStates.cpp behaviour/GameLists.h owns
world/ObjectStates.cpp behaviour/ObjectIds.h owns
world/SnapPoints.cpp behaviour/CObjectLogic.h owns
world/SnapPoints.cpp behaviour/GameLists.h owns
world/SnapPoints.cpp behaviour/RecordEvents.h owns
world/WorldFile.cpp behaviour/CObjectLogic.h owns
world/WorldFile.cpp behaviour/ObjectReferences.h owns
world/WorldImport.cpp behaviour/ObjectReferences.h owns
world/WorldGlobals.cpp behaviour/CObjectLogic.h owns
world/WorldGlobals.cpp behaviour/Feedback.h owns
world/WorldGlobals.cpp behaviour/GameLists.h owns
world/WorldGlobals.cpp behaviour/ObjectReferences.h owns
world/WorldTree.cpp behaviour/CObjectLogic.h owns
world/WorldWalkers.cpp behaviour/CObjectLogic.h owns
world/GamePasses.cpp behaviour/CObjectLogic.h passes
world/GamePasses.cpp behaviour/CTaskList.h passes
world/GamePasses.cpp behaviour/GameLists.h passes
world/GamePasses.cpp behaviour/ObjectIds.h passes
world/GamePasses.cpp behaviour/RecordControl.h passes
world/GamePasses.cpp behaviour/TaskTypeTable.h passes
world/GamePasses.cpp render/CGameCamera.h passes
world/GamePasses.cpp render/FramePasses.h passes
world/CWorldObject.cpp editor/terrain/CTerrainRules.h terrain
world/GamePasses.cpp editor/terrain/CTerrainRules.h terrain
world/HouseFloors.cpp editor/terrain/CTerrainRules.h terrain
world/WorldTree.cpp editor/terrain/CTerrainRules.h terrain
render/FramePasses.cpp editor/terrain/CTerrainRules.h terrain
behaviour/tasks/BurglaryTasks.cpp editor/GroundProbe.h service
navigation/AttackPoints.cpp editor/GroundProbe.h service
navigation/PathFinder.cpp editor/GroundProbe.h service
interface/CTutorial.cpp editor/WebBrowserDlg.h service
interface/CTutorialMenu.cpp editor/WebBrowserDlg.h service
"

# One pass over the game's files and their includes of the game. It reads the file list
# ("= FILE") and the include lines ("FILE:LINE:TEXT") and prints each finding after the tag of
# its rule: E an exception not written as FILE INCLUDED REASON, N a file that stands in no
# layer, L an include against the layers that no exception names, S an exception no longer made.
mapfile -t gamefiles < <(sources "$game")
layered=$({
  printf '= %s\n' "${gamefiles[@]}"
  includes "${gamefiles[@]}"
} | awk -v game="$game/" -v floorList="$floor" -v exceptions="$exceptions" '
function layer(p,  top) {
  if (p in floor) return 0
  if (index(p, "/") == 0) {
    if (p ~ /^Rulo2\./) return 6
    if (p ~ /^(DirectX|DirectXError|Enumerate)\./) return 2
    return 1
  }
  top = substr(p, 1, index(p, "/") - 1)
  if (top in rank) return rank[top]
  return -1
}
BEGIN {
  n = split(floorList, f, "\n"); for (i = 1; i <= n; i++) if (f[i] != "") floor[f[i]] = 1
  rank["world"] = 1; rank["render"] = 2; rank["navigation"] = 3; rank["behaviour"] = 3
  rank["interface"] = 4; rank["editor"] = 5; rank["app"] = 6; rank["program"] = 6
  name[0] = "the shared floor"; name[1] = "world"; name[2] = "render"; name[3] = "navigation and behaviour"
  name[4] = "interface"; name[5] = "editor"; name[6] = "the shell"
  n = split(exceptions, e, "\n")
  for (i = 1; i <= n; i++) {
    k = split(e[i], x, " ")
    if (k == 3) allowed[x[1] " " x[2]] = 1
    else if (k > 0) print "E the exception \"" e[i] "\" is not FILE INCLUDED REASON"
  }
}
$1 == "=" {
  file = substr($2, length(game) + 1); present[file] = 1
  if (layer(file) < 0) print "N " $2
  next
}
{
  # FILE:LINE:#include "GAMES/Rulo2/..."
  split($0, q, "\""); to = q[2]
  if (substr(to, 1, length(game)) != game) next
  to = substr(to, length(game) + 1)
  colon = index($0, ":"); file = substr($0, 1, colon - 1); rest = substr($0, colon + 1)
  line = substr(rest, 1, index(rest, ":") - 1); file = substr(file, length(game) + 1)
  made[file " " to] = 1
  from = layer(file); up = layer(to)
  if (from >= 0 && up > from && !((file " " to) in allowed))
    print "L " game file ":" line ": " name[from] " includes " name[up] ": " game to
}
END {
  for (i = 1; i <= n; i++)
    if (split(e[i], x, " ") == 3 && (x[1] in present) && !((x[1] " " x[2]) in made))
      print "S " game x[1] ": " x[2] " " x[3]
}')
# tagged TAG: the findings of one rule, without their tag.
tagged() {
  local line
  while IFS= read -r line; do
    if [[ $line == "$1 "* ]]; then echo "${line#"$1 "}"; fi
  done <<<"$layered"
}
tagged E | report "each exception names a file, what it includes and its reason in a word"
tagged N | report "a folder of the game that stands in no layer"
tagged L | report "an include runs against the layers (shared floor < world < render < navigation, behaviour < interface < editor < shell) and is not in the exceptions"
tagged S | report "an exception that its file no longer needs: strike it from the list"

sources "$game" | grep '\.h$' | grep -v "^$game/interface/" |
  xargs -r grep -Hn '^[^/]*\bGetDisplayText[[:space:]]*(' |
  report "GetDisplayText is declared in interface/ only"

# Hook tables: the one instance is named <Name>Hooks, without prefix, and its struct S<Name>Hooks.
sources "$game" | grep '\.h$' |
  xargs -r grep -HnE '^[[:space:]]*extern[[:space:]]+[A-Za-z0-9_]*Hooks[[:space:]]+[A-Za-z0-9_]+;' |
  grep -vE "extern[[:space:]]+S([A-Z][A-Za-z0-9]*Hooks)[[:space:]]+\1;" |
  report "a hook table's one instance is named <Name>Hooks, without prefix, and its struct S<Name>Hooks"

# prefixed PREFIX: the code lines (texts and comments left out) that use a name beginning with
# PREFIX (g_, m_).
prefixed() {
  sources GAMES LIBS platform launcher tools tests fuzz bench |
    xargs -r grep -HnE "\\b$1[A-Za-z0-9]" |
    awk -v prefix="$1" '{
      text = $0; sub(/^[^:]*:[0-9]+:/, "", text)
      gsub(/"([^"\\]|\\.)*"/, "", text); sub(/\/\/.*/, "", text)
      if (text ~ ("(^|[^A-Za-z0-9_])" prefix "[A-Za-z0-9]")) print
    }'
}
prefixed g_ | report "a global's name has no g_ prefix"
prefixed m_ | report "a data member's name has no m_ prefix"

# Test files are <Name>_test.cpp, Name in PascalCase or the own name of the source it tests.
mapfile -t testFiles < <(find tests -name '*_test.cpp' 2>/dev/null | sort)
if [ ${#testFiles[@]} -gt 0 ]; then
  ownNames=$(find LIBS platform launcher GAMES tools -type f 2>/dev/null | sed -E 's|.*/||; s|\.[^.]*$||' | sort -u)
  declare -A isOwnName=()
  while IFS= read -r name; do
    [ -n "$name" ] && isOwnName[$name]=1
  done <<<"$ownNames"
  for f in "${testFiles[@]}"; do
    stem=${f##*/}
    stem=${stem%_test.cpp}
    [[ $stem =~ ^[A-Z][A-Za-z0-9]*$ ]] && continue
    [[ $stem =~ ^[A-Za-z][A-Za-z0-9]*$ ]] && [ -n "${isOwnName[$stem]+x}" ] && continue
    echo "$f"
  done | report "a test file is <Name>_test.cpp, Name in PascalCase or the name of the source it tests"
fi

# A subsystem's loose globals sit in its globals headers (FOLDER:HEADER,...); a class's single
# instance may stand beside its class, and a slot typed by a function pointer's alias is a hook
# slot. A declaration of several names counts by its first line.
for entry in world:WorldGlobals render:RenderGlobals behaviour:BehaviourGlobals interface:InterfaceGlobals \
  navigation:NavigationGlobals editor:EditorGlobals app:AppGlobals,Settings,GameState,ShellGlobals; do
  folder=${entry%%:*}
  IFS=',' read -ra headers <<<"${entry#*:}"
  joined=${headers[*]}
  own="^$game/$folder/(${joined// /|})\.h$"
  printf -v names "$folder/%s.h, " "${headers[@]}"
  candidates=()
  for h in "${gamefiles[@]}"; do
    [[ $h == "$game/$folder/"*.h && ! $h =~ $own ]] && candidates+=("$h")
  done
  [ ${#candidates[@]} -gt 0 ] || continue
  grep -HnE '^extern[[:space:]]+[A-Za-z_][A-Za-z0-9_:<>*, ]*[[:space:]*&]+[A-Za-z_][A-Za-z0-9_]*(\[[^]]*\])*[;,]' "${candidates[@]}" |
    while IFS= read -r line; do
      h=${line%%:*}
      type=$line
      if [[ $line =~ ^[^:]*:[0-9]+:extern[[:space:]]+(const[[:space:]]+)?([A-Za-z_][A-Za-z0-9_]*) ]]; then
        type=${BASH_REMATCH[2]}
      fi
      grep -qE "^(class|struct)[[:space:]]+$type\b[^;]*$" "$h" && continue
      grep -qE "^using[[:space:]]+$type[[:space:]]*=[^;]*\(\*\)" "$h" && continue
      echo "$line"
    done | report "$folder's globals are declared in ${names%, }"
done

if [ "$failed" -ne 0 ]; then
  exit 1
fi
echo "floor plan: ok"
