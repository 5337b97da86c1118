#!/usr/bin/env bash
# Runs a command with bash as /bin/sh, in a user and mount namespace of its own, so that nothing
# outside it sees the change: Debian's /bin/sh is dash, and users' systems may have bash there.
# Exits 77 (skipped) where such namespaces cannot be made.
# Usage: bash_as_sh.sh COMMAND [ARGUMENT...]
set -euo pipefail

if ! unshare --user --map-root-user --mount true 2>/dev/null; then
    echo "SKIP: no user and mount namespaces here"
    exit 77
fi
# shellcheck disable=SC2016  # expanded by the inner shell
exec unshare --user --map-root-user --mount bash -c '
    mount --bind /bin/bash /bin/sh || exit 1
    [[ -n $(/bin/sh -c "echo \$BASH_VERSION") ]] || { echo "FAIL: /bin/sh is not bash"; exit 1; }
    exec "$@"' bash "$@"
