#!/usr/bin/env bash
# The floors of the shared library and the core: every folder of Base/Common and CORE stands on a
# floor, and its files include headers of their own floor and of the floors below it only (plus
# standard and third-party headers). An include that runs up a floor, a folder with no floor, an
# include of a module, the installer or the tests, and a relative include that climbs out of its
# folder fail the lint. A new folder gets its row here, on the lowest floor its includes allow.
# KORVEL_LINT_ROOT names another tree to check (the lint's own test).
set -uo pipefail
cd "${KORVEL_LINT_ROOT:-$(dirname "$0")/..}" || exit 1

# Folder (below Base/Common or CORE, first level; its sub-folders share its floor) and floor.
floors='
Base/Common/Platform              0   the seam to the system
Base/Common/Util                  1   logger, folders, converters: the seam and outside libraries only
Base/Common/Security              2
Base/Common/Mac                   2
Base/Common/Entities              3   the records
Base/Common/ActionSystem          4
Base/Common/DataAccess            4
Base/Common/IdentificationSystem  5
Base/Common/Outbox                5
Base/Common/ModuleSystem          6
Base/Common/SoftwareRegister      6
Base/Common/IO                    7
Base/Common/Communication         8
Base/Common/Configurations        8
CORE/ActionSystem                 10
CORE/DataAccess                   10
CORE/IdentificationSystem         10
CORE/ModuleSystem                 10
CORE/Business                     11
CORE/CommunicationSystem          12
CORE/Actions                      13
CORE/Core                         14
CORE/Applications                 15
'

# Arrows up a floor that stand until the code they name is reworked: including file, included header.
exceptions='
# The action vocabulary and the records need each other: a task request carries action parameters,
# and the parameters carry the configuration record.
Base/Common/Entities/TaskRequest.h               Base/Common/ActionSystem/ActionSystemTypes.h
Base/Common/Entities/TaskRequest.h               Base/Common/ActionSystem/ProductCodes.h
# The tray-icon actions of the user program keep the Tray objects of the tray-icon program by type.
CORE/Actions/User/UserTrayIconActions.h          CORE/Applications/TrayIcon.h
# The JSON value type of every record lives beside the database code.
Base/Common/Entities/ISerializerJson.h           Base/Common/DataAccess/JSON.h
# The core module owns the action groups it routes to and hands them the module gate.
CORE/Business/Module.cpp                         CORE/Actions/CoreActionsBase.h
'

[ -d Base/Common ] || [ -d CORE ] || { echo "lint-layers: no Base/Common or CORE here"; echo "0 passed, 1 failed"; exit 1; }

files=$(find Base/Common CORE -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.inl' \) 2> /dev/null | sort)
[ -n "$files" ] || { echo "1 passed, 0 failed"; exit 0; }

# file:line:text of every include of an agent header or a relative one; awk judges each.
# shellcheck disable=SC2086
found=$(grep -nE '^\s*#\s*include\s*["<]' $files /dev/null |
        grep -E '["<](\.\./|(Base|CORE|Modules|UnixInstaller|Tests)/)' |
        awk -v floors="$floors" -v exceptions="$exceptions" '
  function folder(path,   parts, n) {
    n = split(path, parts, "/")
    if (parts[1] == "Base" && parts[2] == "Common" && n > 3) return "Base/Common/" parts[3]
    if (parts[1] == "CORE" && n > 2) return "CORE/" parts[2]
    return ""
  }
  BEGIN {
    n = split(floors, rows, "\n")
    for (i = 1; i <= n; i++) if (split(rows[i], f, " ") >= 2) floor[f[1]] = f[2]
    n = split(exceptions, rows, "\n")
    for (i = 1; i <= n; i++) if (rows[i] !~ /^#/ && split(rows[i], f, " ") == 2) allowed[f[1] " " f[2]] = 1
  }
  {
    split($0, head, ":")
    file = head[1]
    text = substr($0, length(head[1]) + length(head[2]) + 3)
    if (!match(text, /["<][^">]+[">]/)) next
    header = substr(text, RSTART + 1, RLENGTH - 2)
    from = folder(file)
    if (from == "") next
    if (!(from in floor)) next  # told below
    if (header ~ /^\.\.\//) { print "relative include out of the folder: " $0; next }
    if (header ~ /^(Modules|UnixInstaller|Tests)\//) { print "include of a module, the installer or the tests: " $0; next }
    to = folder(header)
    if (to == "" || to == from || (file " " header) in allowed) next
    if (!(to in floor)) { print "include of a folder with no floor: " $0; next }
    if (floor[to] + 0 > floor[from] + 0) print from " (floor " floor[from] ") includes " to " (floor " floor[to] "): " $0
  }')

# Every folder stands on a floor, also one whose files include nothing of the agent yet.
for dir in $(find Base/Common CORE -mindepth 1 -maxdepth 1 -type d 2> /dev/null | sort); do
    grep -qE "^$dir[[:space:]]" <<< "$floors" || found="${found:+$found
}no floor for $dir (add its row)"
done

if [ -n "$found" ]; then
    echo "lint-layers: includes that run up a floor"
    echo "$found" | sed 's/^/  /'
    echo "0 passed, 1 failed"
    exit 1
fi
echo "1 passed, 0 failed"
