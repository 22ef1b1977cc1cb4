#!/usr/bin/env bash
# Checks that the C and C++ files of the change are formatted by the root .clang-format.
# The change: what differs from the merge-base with the upstream branch when there is one,
# else what the last commit changed (all files of a first or shallow commit), plus what is not
# committed yet. Outside a git checkout nothing is checked. Files given as arguments are
# checked in place of the change.
set -euo pipefail
cd "$(dirname "$0")/.."

list_change() {
  local base=""
  if upstream=$(git rev-parse --abbrev-ref --symbolic-full-name '@{upstream}' 2>/dev/null); then
    base=$(git merge-base HEAD "$upstream" 2>/dev/null || true)
  fi
  if [ -z "$base" ] && git rev-parse -q --verify 'HEAD~1^{commit}' >/dev/null 2>&1; then
    base=HEAD~1
  fi
  if [ -n "$base" ]; then
    git diff --name-only --diff-filter=d "$base"  # committed since and uncommitted changes
  elif git rev-parse -q --verify 'HEAD^{commit}' >/dev/null 2>&1; then
    git diff-tree --no-commit-id --name-only --diff-filter=d -r --root HEAD
    git diff --name-only --diff-filter=d HEAD
  fi
  git ls-files --others --exclude-standard
}

if [ $# -gt 0 ]; then
  files=("$@")
else
  if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "format: not a git checkout, nothing to check"
    exit 0
  fi
  mapfile -t files < <(list_change | grep -E '\.(c|cc|cpp|h|hpp)$' | sort -u)
fi
existing=()
for f in "${files[@]}"; do [ -f "$f" ] && existing+=("$f"); done
if [ ${#existing[@]} -eq 0 ]; then
  echo "format: no C or C++ file changed"
  exit 0
fi
if ! clang-format --dry-run -Werror "${existing[@]}"; then
  echo "format: run clang-format -i on the files above" >&2
  exit 1
fi
echo "format: ${#existing[@]} changed files formatted"
