#!/usr/bin/env bash
# Checks that the project's own C and C++ files hold to .clang-format; the
# vendored code in third_party/ stays as it came and is not checked. Each
# place that does not hold is printed (file:line and the fix); the status is
# 1 when there is any. Fix them with clang-format -i on the files named, or:
#   bash scripts/check-format.sh --fix
set -euo pipefail
cd "$(dirname "$0")/.."
case ${1:-} in
"" | --fix) ;;
-h | --help)
    echo "usage: bash scripts/check-format.sh [--fix]"
    exit 0
    ;;
*)
    echo "usage: bash scripts/check-format.sh [--fix]" >&2
    exit 2
    ;;
esac

if ! command -v clang-format >/dev/null; then
    echo "clang-format is not installed (bash scripts/install-deps.sh classic installs it)"
    exit 1
fi
folders=(capture demo tests toolkit tools web)
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- "${folders[@]}" | grep -E '\.(c|cc|cpp|h|hpp)$')
else
    mapfile -t files < <(find "${folders[@]}" -type f -regex '.*\.\(c\|cc\|cpp\|h\|hpp\)$' | sort)
fi
if [ "${1:-}" = --fix ]; then
    clang-format -i "${files[@]}"
    exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}"; then
    echo "Not in the house's format (above); fix with: bash scripts/check-format.sh --fix"
    exit 1
fi
echo "${#files[@]} files hold to .clang-format"
