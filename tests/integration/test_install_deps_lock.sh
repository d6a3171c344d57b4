#!/usr/bin/env bash
# scripts/install-deps waits for the package manager's lock instead of failing
# at once: every apt-get call carries apt's lock time-out. Runs the script
# against stand-ins for dpkg-query, apt-get and npm, so nothing is installed.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/bin"
# One package reported missing, so apt-get runs.
cat >"$work/bin/dpkg-query" <<'SH'
#!/bin/sh
for last; do :; done
[ "$last" = locales ] && exit 1
echo "install ok installed"
SH
cat >"$work/bin/apt-get" <<SH
#!/bin/sh
echo "\$*" >>"$work/apt-calls"
SH
printf '#!/bin/sh\nexit 0\n' >"$work/bin/npm"
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/"*

PATH="$work/bin:$PATH" CALVENTA_APT_LOCK_TIMEOUT=42 bash "$here/scripts/install-deps" >"$work/out" 2>&1 \
  || fail "install-deps failed: $(cat "$work/out")"
[ -s "$work/apt-calls" ] || fail "apt-get was not called: $(cat "$work/out")"
while read -r call; do
  case " $call " in
    *" -o DPkg::Lock::Timeout=42 "*) ;;
    *) fail "apt-get called without the lock time-out: $call" ;;
  esac
done <"$work/apt-calls"
grep -q "install .*locales" "$work/apt-calls" || fail "the missing package was not installed: $(cat "$work/apt-calls")"
echo "ok: every apt-get call waits for the lock ($(wc -l <"$work/apt-calls") calls)"

# Without the override the wait is generous (minutes), not zero.
: >"$work/apt-calls"
PATH="$work/bin:$PATH" bash "$here/scripts/install-deps" >"$work/out" 2>&1 || fail "install-deps failed"
grep -q -- "-o DPkg::Lock::Timeout=600 " "$work/apt-calls" || fail "default wait: $(cat "$work/apt-calls")"
echo "ok: default lock wait of 600 s"
