# The agent folder as the installer lays it out: an installer bundle under the test root (the
# installer program, the install-script stand-in scripts/installer/Korvel.Agent.Mac.x64.9.25.2.2.sh
# beside it, the bundle's "agent.config" and the payload), then the installer's command-line install
# "Korvel.Agent.UnixInstaller run URL PROFILE" in a PID namespace of its own, which runs the script
# as root. Source it after harness.sh, once harness_init has made the root:
#   install_bundle BIN_FOLDER CONFIG     the bundle $INSTALL_BUNDLE from the build's bin folder: the
#                                        service program, the user program (when built), the shared
#                                        library, the plug-ins of $INSTALL_PLUGINS (file names; all of
#                                        the bin folder's when unset), "resources/" (the bin folder's,
#                                        else "fonts/" with Debian's Lato when installed), the test cipher
#                                        material; CONFIG (a file) becomes Contents/Resources/agent.config
#   install_run URL PROFILE              the command-line install; its status is the installer's, and
#                                        on a failure it prints the installer's log. On 0 the programs
#                                        run from the installed folder: H_BIN is $INSTALL_FOLDER and
#                                        KORVEL_CIPHER_MATERIAL is unset (the service reads
#                                        etc/Korvel/agent-cipher.key below the root)
#   install_agent BIN_FOLDER CONFIG URL PROFILE   both
# Paths: $INSTALL_BUNDLE, $INSTALL_FOLDER (<root>/opt/local/korvel), $INSTALL_LOG (the installer's
# log, <root>/tmp/KorvelAgent.log), $INSTALL_OUTPUT (what the installer printed).
install_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
INSTALL_SCRIPT=$install_here/../../scripts/installer/Korvel.Agent.Mac.x64.9.25.2.2.sh
INSTALL_FONTS=/usr/share/fonts/truetype/lato

install_bundle() {
  local bin=$1 config=$2 name file
  INSTALL_BUNDLE=$H_ROOT/Installer/Korvel.Agent.UnixInstaller.app
  INSTALL_FOLDER=$H_ROOT/opt/local/korvel
  INSTALL_LOG=$H_ROOT/tmp/KorvelAgent.log
  INSTALL_OUTPUT=$H_ROOT/installer.out
  local macos=$INSTALL_BUNDLE/Contents/MacOS resources=$INSTALL_BUNDLE/Contents/Resources
  local payload=$resources/payload
  install -d -m 0755 "$H_ROOT/Installer" "$INSTALL_BUNDLE" "$INSTALL_BUNDLE/Contents" "$macos" "$resources" "$payload"
  install -d -m 1777 "$H_ROOT/tmp"
  install -m 0755 "$bin/Korvel.Agent.UnixInstaller.app/Contents/MacOS/Korvel.Agent.UnixInstaller" "$macos/" || return 1
  install -m 0755 "$INSTALL_SCRIPT" "$macos/" || return 1
  install -m 0644 "$config" "$resources/agent.config" || return 1
  install -m 0755 "$bin/Korvel.Agent.NuclixService" "$bin/libKorvel.Agent.Common.so" "$payload/" || return 1
  [ -f "$bin/Korvel.Agent.NuclixService.User" ] && install -m 0755 "$bin/Korvel.Agent.NuclixService.User" "$payload/"
  if [ -n "${INSTALL_PLUGINS+set}" ]; then
    for name in $INSTALL_PLUGINS; do install -m 0755 "$bin/$name" "$payload/" || return 1; done
  else
    for file in "$bin"/Korvel.Agent.*.Library.so; do [ -f "$file" ] && install -m 0755 "$file" "$payload/"; done
  fi
  if [ -d "$bin/resources" ]; then
    cp -R "$bin/resources" "$payload/resources"
  else
    install -d -m 0755 "$payload/resources" "$payload/resources/fonts"
    # Lederman is not in Debian: the dialogs fall back without it.
    for name in Lato-Regular Lato-Bold; do
      [ -f "$INSTALL_FONTS/$name.ttf" ] && install -m 0644 "$INSTALL_FONTS/$name.ttf" "$payload/resources/fonts/"
    done
  fi
  install -m 0600 "$harness_here/../Fixtures/cipher/test-material.bin" "$payload/agent-cipher.key"
  chmod -R go-w "$H_ROOT/Installer"
  export INSTALL_BUNDLE INSTALL_FOLDER INSTALL_LOG INSTALL_OUTPUT
}

install_run() {
  local url=$1 profile=$2 status=0
  timeout --kill-after=5 120 env KORVEL_ROOT="$H_ROOT" KORVEL_TESTING=1 unshare --pid --fork --mount-proc \
    "$INSTALL_BUNDLE/Contents/MacOS/Korvel.Agent.UnixInstaller" run "$url" "$profile" > "$INSTALL_OUTPUT" 2>&1 ||
    status=$?
  if [ "$status" != 0 ]; then
    echo "install_run: the installer ended with status $status; its log:" >&2
    cat "$INSTALL_LOG" "$INSTALL_OUTPUT" >&2 2> /dev/null
    return "$status"
  fi
  H_BIN=$INSTALL_FOLDER
  unset KORVEL_CIPHER_MATERIAL
  export H_BIN
}

install_agent() {
  install_bundle "$1" "$2" || { echo "install_agent: the bundle could not be laid out" >&2; return 1; }
  install_run "$3" "$4"
}
