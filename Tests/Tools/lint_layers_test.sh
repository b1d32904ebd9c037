#!/usr/bin/env bash
# The floor lint over a scratch tree: one include per case, and whether the lint must refuse it.
set -euo pipefail
lint=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

check() {  # check refuse|pass FILE LINE
  local expected=$1 file=$2 line=$3 status=0
  rm -rf "$tree/Base" "$tree/CORE"
  mkdir -p "$tree/$(dirname "$file")"
  printf '%s\n' "$line" > "$tree/$file"
  KORVEL_LINT_ROOT=$tree bash "$lint" > "$tree/out" 2>&1 || status=$?
  if { [ "$expected" = refuse ] && [ $status -eq 0 ]; } || { [ "$expected" = pass ] && [ $status -ne 0 ]; }; then
    echo "FAIL: expected $expected in $file: $line"
    sed 's/^/    /' "$tree/out"
    failures=$((failures + 1))
  fi
}

check pass   Base/Common/Util/A.cpp '#include "Base/Common/Platform/Platform.h"'
check pass   Base/Common/Util/A.cpp '#include <vector>'
check refuse Base/Common/Util/A.cpp '#include "Base/Common/Security/Base64.h"'
check refuse Base/Common/Util/A.cpp '#include "../Security/Base64.h"'
check pass   Base/Common/IO/HTTP/A.cpp '#include "Base/Common/ModuleSystem/IModule.h"'
check refuse Base/Common/DataAccess/A.h '#include "Base/Common/Communication/CommunicationLoader.h"'
check refuse Base/Common/IO/A.cpp '#include <CORE/Core/CoreBase.h>'
check refuse Base/Common/Entities/A.h '  #  include "CORE/Business/Module.h"'
check refuse CORE/Core/A.cpp '#include "Modules/TABULO/TabuloModule.h"'
check refuse CORE/Core/A.cpp '#include "Tests/Support/TestRoot.h"'
check pass   CORE/Actions/Service/A.cpp '#include "CORE/Business/ConfigurationManager.h"'
check pass   CORE/Core/A.cpp '#include "CORE/Actions/ServiceActionGroups.h"'
check refuse CORE/Business/A.cpp '#include "CORE/Actions/ServiceActionGroups.h"'
check refuse CORE/ModuleSystem/A.cpp '#include "CORE/Business/Module.h"'
# A listed exception holds for its own file only.
check pass   CORE/Business/Module.cpp '#include "CORE/Actions/CoreActionsBase.h"'
check refuse CORE/Business/Other.cpp '#include "CORE/Actions/CoreActionsBase.h"'
# A folder without a row fails, whatever it includes.
check refuse Base/Common/Fresh/A.cpp '#include "Base/Common/Platform/Platform.h"'
check refuse CORE/Fresh/A.cpp '#include <string>'

total=18
echo "$((total - failures)) passed, $failures failed"
[ $failures -eq 0 ]
