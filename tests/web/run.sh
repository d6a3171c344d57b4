#!/usr/bin/env bash
# Runs the page tests in Debian's Chromium and closes with "N passed, N failed".
# Usage: tests/web/run.sh [test files...]   (default: every *.test.mjs here)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"

fail_setup() {
  echo "page tests: $1" >&2
  echo "0 passed, 1 failed"
  exit 1
}

command -v node >/dev/null 2>&1 || fail_setup "node is not installed (scripts/install-deps)"
chromium=${CALVENTA_CHROMIUM:-/usr/bin/chromium}
[ -x "$chromium" ] || fail_setup "$chromium is missing (scripts/install-deps installs Debian's chromium)"
if [ ! -f node_modules/playwright-core/package.json ]; then
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm install --no-audit --no-fund --silent >&2 \
    || fail_setup "npm install of playwright-core failed"
fi

if [ $# -gt 0 ]; then files=("$@"); else files=(*.test.mjs); fi
tap=$(mktemp)
trap 'rm -f "$tap"' EXIT

# One file at a time: the machine has two cores and each file runs a browser.
node --test --test-concurrency=1 \
  --test-reporter=spec --test-reporter-destination=stdout \
  --test-reporter=tap --test-reporter-destination="$tap" \
  "${files[@]}"
status=$?

passed=$(sed -n 's/^# pass \([0-9][0-9]*\)$/\1/p' "$tap" | tail -n 1)
failed=$(sed -n 's/^# fail \([0-9][0-9]*\)$/\1/p' "$tap" | tail -n 1)
cancelled=$(sed -n 's/^# cancelled \([0-9][0-9]*\)$/\1/p' "$tap" | tail -n 1)
passed=${passed:-0}
failed=$(( ${failed:-0} + ${cancelled:-0} ))
if [ "$status" -ne 0 ] && [ "$failed" -eq 0 ]; then
  failed=1
fi
if [ "$passed" -eq 0 ] && [ "$failed" -eq 0 ]; then
  echo "page tests: no test ran" >&2
  failed=1
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
