#!/bin/bash
# Stands in for the agent's install script beside the installer in its bundle (Contents/MacOS), for
# the end-to-end runs and the run command: it takes exactly the three words the installer's
# command-line install gives ("--", "AGENT_SERVER_ADDRESS=<URL>", "AGENT_PROFILE_ID=<ID>") and
# installs, below $KORVEL_ROOT only (it refuses to run without one), the deliverables that the
# bundle's Contents/Resources/payload holds into opt/local/korvel: the service program, the user
# program, the shared library, the plug-ins ("Korvel.Agent.*.Library.so") and the "resources"
# folder; nothing else of the payload. It writes "agent.config" from the bundle's
# Contents/Resources/agent.config, with the URL (XML-escaped) as its first node and the profile id
# set, and "UninstallAgent.sh", and installs the payload's cipher material as etc/Korvel/agent-cipher.key
# (0600). Everything it installs is root's and writable by no one else. Its arguments are kept,
# each followed by a NUL, in $KORVEL_ROOT/installer-argv. Exit status: 0 installed, 2 refused
# arguments or no root, 1 a failed step.
# The installer runs it with sh: bash is taken again for what follows.
if [ -z "${BASH_VERSION:-}" ]; then exec /bin/bash "$0" "$@"; fi
set -euo pipefail
umask 022

refuse() { echo "install script: $*" >&2; exit 2; }
root=${KORVEL_ROOT:-}
[ -n "$root" ] && [ -d "$root" ] || refuse "KORVEL_ROOT names no folder: this stand-in installs below a test root only"
# The arguments as the script got them, each followed by a NUL, for the steps to read back.
printf '%s\0' "$@" > "$root/installer-argv"
[ $# = 3 ] && [ "$1" = -- ] && [[ $2 == AGENT_SERVER_ADDRESS=* ]] && [[ $3 == AGENT_PROFILE_ID=* ]] ||
  refuse "usage: $0 -- AGENT_SERVER_ADDRESS=<URL> AGENT_PROFILE_ID=<ID>"
url=${2#AGENT_SERVER_ADDRESS=}
profile=${3#AGENT_PROFILE_ID=}
[ -n "$url" ] || refuse "the server address is empty"
[[ $profile =~ ^-?[0-9]+$ ]] || refuse "the profile id is not a number: $profile"

here=$(cd "$(dirname "$0")" && pwd)
resources=$here/../Resources
payload=$resources/payload
[ -d "$payload" ] || { echo "install script: no payload in $payload" >&2; exit 1; }
[ -f "$resources/agent.config" ] || { echo "install script: no agent.config in $resources" >&2; exit 1; }
target=$root/opt/local/korvel
echo "Installing the agent 9.25.2.2 into $target"

[ -f "$payload/Korvel.Agent.NuclixService" ] && [ -f "$payload/libKorvel.Agent.Common.so" ] ||
  { echo "install script: the payload lacks the service program or the shared library" >&2; exit 1; }
install -d -m 0755 "$root/opt" "$root/opt/local" "$target"
copied=0
for name in Korvel.Agent.NuclixService Korvel.Agent.NuclixService.User; do
  [ -f "$payload/$name" ] || continue
  install -m 0755 "$payload/$name" "$target/$name"
  copied=$((copied + 1))
done
for file in "$payload"/libKorvel.Agent.Common.so "$payload"/Korvel.Agent.*.Library.so; do
  [ -f "$file" ] || continue
  install -m 0755 "$file" "$target/$(basename "$file")"
  copied=$((copied + 1))
done
if [ -d "$payload/resources" ]; then
  rm -rf "$target/resources"
  cp -R "$payload/resources" "$target/resources"
  chmod -R u=rwX,go=rX "$target/resources"
fi

# agent.config: the bundle's, the URL as the first node (XML-escaped), the profile id set.
/usr/bin/python3 - "$resources/agent.config" "$target/agent.config" "$url" "$profile" <<'PY'
import os, re, sys
from xml.sax.saxutils import escape
source, target, url, profile = sys.argv[1:]
text = open(source, encoding="utf-8").read()
address = "<url>%s</url>" % escape(url, {'"': "&quot;", "'": "&apos;"})
if "<url>" in text:
    text = re.sub(r"<url>.*?</url>", lambda m: address, text, count=1, flags=re.S)
elif "<serverAddress>" in text:
    text = text.replace("<serverAddress>", "<serverAddress>" + address, 1)
else:
    sys.exit("install script: agent.config has no serverAddress")
profile_element = '<profile id="%s"/>' % profile
if re.search(r"<profile\b[^>]*/>", text):
    text = re.sub(r"<profile\b[^>]*/>", lambda m: profile_element, text, count=1)
else:
    text = text.replace("</Configuration>", profile_element + "</Configuration>", 1)
partial = target + ".part"
with open(partial, "w", encoding="utf-8") as out:
    out.write(text)
os.chmod(partial, 0o644)
os.replace(partial, target)
PY

# One shell word for sh: in single quotes, each quote closed, escaped and opened again.
word() { printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"; }
{
  echo '#!/bin/sh'
  echo '# Removes the agent installed below this root: its folder and its cipher material.'
  echo "rm -rf $(word "$target") $(word "$root/etc/Korvel/agent-cipher.key")"
} > "$target/UninstallAgent.sh"
chmod 0755 "$target/UninstallAgent.sh"

if [ -f "$payload/agent-cipher.key" ]; then
  install -d -m 0755 "$root/etc" "$root/etc/Korvel"
  install -m 0600 "$payload/agent-cipher.key" "$root/etc/Korvel/agent-cipher.key"
fi
chown -R 0:0 "$target" 2> /dev/null || true
chmod -R go-w "$target"
echo "Installed $copied files, agent.config for profile $profile"
