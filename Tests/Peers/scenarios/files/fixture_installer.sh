# The agent installer of the end-to-end scenarios: a shell script the agent runs with "sh" to update
# itself. It only writes the arguments it was given, one a line, to installer.arguments below the
# root the test runs the agent under (KORVEL_ROOT), and ends with status 0.
printf '%s\n' "$@" > "${KORVEL_ROOT:?}/installer.arguments"
