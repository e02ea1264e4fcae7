#!/usr/bin/env bash
# Checks a landing commit by commit: the subject of each commit (72
# characters at most) and the C++ lines each commit touches against
# .clang-format (clang-format 14, Debian 12's), then the uncommitted changes
# of the work tree. Lines a commit leaves alone are not checked: the tree is
# not reformatted wholesale, and commits already on main are not looked at.
#
# The landing is:
# - with an argument, the commits after that base;
# - on a branch ahead of main (origin/main, else the local main), the
#   branch's commits since their merge base;
# - level with main on another branch: none (nothing of its own yet);
# - on main itself, or a detached HEAD level with it (the clean clone of
#   main that CI makes), the landing that brought HEAD: for a merge, its
#   second side; else the commits at the top of main that carry HEAD's
#   commit time, as a rebase or a cherry-pick writes a series at one time.
#   A landing by fast-forward keeps each commit's own time, and only its
#   last commit is found so: name its base to check it whole.
# Merge commits are not checked themselves; the commits they bring are.
# To format what you changed instead of checking it: git clang-format-14 -f <base>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

tool=git-clang-format-14
if ! command -v "$tool" >/dev/null; then
  echo "clang-format 14 introuvable: scripts/setup.sh clang-format-14" >&2
  exit 1
fi
readonly max_subject=72

short() { git rev-parse --short "$1"; }

# The commits of the landing, oldest first, merges left out.
landing_commits() {
  local base=${1:-} main='' branch='' ref
  if [ -n "$base" ]; then
    git rev-list --reverse --no-merges "$base..HEAD"
    return
  fi
  for ref in origin/main main; do
    if git rev-parse -q --verify "$ref^{commit}" >/dev/null; then
      main=$ref
      break
    fi
  done
  if [ -n "$main" ]; then
    base=$(git merge-base "$main" HEAD || true)
    if [ -n "$base" ] && [ "$base" != "$(git rev-parse HEAD)" ]; then
      git rev-list --reverse --no-merges "$base..HEAD"
      return
    fi
  fi
  # Level with main on a branch of its own: nothing of its own to land yet.
  branch=$(git symbolic-ref -q --short HEAD || true)
  if [ -n "$branch" ] && [ "$branch" != main ]; then
    return
  fi
  if git rev-parse -q --verify HEAD^2 >/dev/null; then
    git rev-list --reverse --no-merges HEAD^1..HEAD
    return
  fi
  # No early exit from awk: git would die of a closed pipe.
  git log --first-parent --no-merges -n 1000 --format='%H %ct' HEAD \
    | awk -v time="$(git log -1 --format=%ct HEAD)" '!done && $2 == time { print $1; next } { done = 1 }' \
    | tac
}

formatted() {
  case "$1" in
    "" | "no modified files to format"* | "clang-format did not modify any files"*) return 0 ;;
    *) return 1 ;;
  esac
}

failed=0
commits=$(landing_commits "${1:-}")
for commit in $commits; do
  subject=$(git log -1 --format=%s "$commit")
  length=$(printf '%s' "$subject" | LC_ALL=C.UTF-8 wc -m)
  if [ "$length" -gt "$max_subject" ]; then
    echo "Commit $(short "$commit"): a subject of $length characters (at most $max_subject): $subject" >&2
    failed=1
  fi
  if ! git rev-parse -q --verify "$commit^" >/dev/null; then
    echo "Commit $(short "$commit"): no parent in this clone, its lines are not checked"
    continue
  fi
  if [ -z "$(git diff-tree --no-commit-id --name-only -r "$commit^" "$commit" -- '*.cpp' '*.h')" ]; then
    continue
  fi
  out=$("$tool" --binary clang-format-14 --extensions cpp,h --diff "$commit^" "$commit" -- 2>&1) || true
  if ! formatted "$out"; then
    echo "$out"
    echo "Commit $(short "$commit") ($subject): the lines above do not follow .clang-format;" \
      "format them in that commit (git clang-format-14 -f $(short "$commit")^ on it)" >&2
    failed=1
  fi
done

# What is not committed yet, against HEAD.
if ! git diff --quiet HEAD -- '*.cpp' '*.h'; then
  out=$("$tool" --binary clang-format-14 --extensions cpp,h --diff HEAD -- 2>&1) || true
  if ! formatted "$out"; then
    echo "$out"
    echo "Uncommitted changes: the lines above do not follow .clang-format; run: git clang-format-14 -f HEAD" >&2
    failed=1
  fi
fi

count=$(printf '%s' "$commits" | grep -c . || true)
if [ "$failed" -ne 0 ]; then
  exit 1
fi
if [ "$count" -eq 0 ]; then
  echo "Format check: no commit to check, the uncommitted lines follow .clang-format"
else
  echo "Format check: $count commit(s) checked (subjects and changed lines), the uncommitted lines too"
fi
