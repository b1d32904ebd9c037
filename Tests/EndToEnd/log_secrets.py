#!/usr/bin/python3
"""Whether secrets show in the agent's logs below a root (every file with ".log" in its name, the
service's and the user folders' alike; the peers' own logs are left out), in clear or inside any
Base64 run of the text.

    log_secrets.py ROOT SECRET...   prints one FAIL line naming each secret and file, and ends with 1,
                                    when any secret shows; ends with 0 otherwise

Standard library only.
"""
import base64
import binascii
import os
import re
import sys


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    root, secrets = argv[0], [s.encode() for s in argv[1:]]
    found = []
    for folder, _, names in os.walk(root):
        if os.path.relpath(folder, root).split(os.sep)[0] == "peers":
            continue  # the stand-in's and the broker's own logs
        for name in names:
            if ".log" not in name:
                continue
            path = os.path.join(folder, name)
            with open(path, "rb") as source:
                data = source.read()
            texts = [data]
            for run in re.findall(rb"[A-Za-z0-9+/]{12,}={0,2}", data):
                try:
                    texts.append(base64.b64decode(run + b"=" * (-len(run) % 4)))
                except (binascii.Error, ValueError):
                    pass
            found += ["%s in %s" % (s.decode(), path) for s in secrets if any(s in text for text in texts)]
    if found:
        print("FAIL: secrets in the logs: %s" % ", ".join(sorted(set(found))))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
