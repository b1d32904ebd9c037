# What the shell tests of the user program share. Source it after Tests/EndToEnd/harness.sh, once
# harness_init has made the bin copy:
#   user_copy_open        makes the bin copy reachable and runnable by the account 65534 (every
#                         folder above it searchable) and gives it the HOME below the root
#   user_root_open        only the folders above the bin folder searchable and the HOME given: for an
#                         installed bin folder, whose own modes the installer set
#   user_copy TEXT        writes TEXT as the user program's profile copy "agent_config.bin"
user_copy_open() {
  chmod 0755 "$H_BIN" "$H_BIN"/*
  user_root_open
  chmod o+r "$KORVEL_CIPHER_MATERIAL"
}

user_root_open() {
  local folder=$H_BIN
  while [ "$folder" != / ]; do
    folder=$(dirname "$folder")
    [ -O "$folder" ] && chmod o+x "$folder"
  done
  chown -R 65534:65534 "$H_ROOT/home"
}

user_copy() { printf '%s' "$1" | base64 -w0 > "$H_BIN/agent_config.bin"; }
