#!/usr/bin/env bash
# Checks that this tree's window looks and reads exactly as BASE's: builds tests/support/ScreenshotForm
# (the window on a stepped clock, so its values stay put) from both, shoots each framed window under Xvfb
# with openbox at scale factors 1 and 2, running and paused, writes what a screen reader is told of it,
# and compares every screenshot pixel for pixel and every element of the accessibility tree.
# Usage: scripts/look/same-look.sh BASE (a commit, branch or tag). Exits 1 on any difference, and keeps both
# sides in build-same-look/; BASE is built there, in a worktree of its own.
set -euo pipefail
cd "$(dirname "$0")/../.."

if [ "${1:-}" != --in-x-server ]; then
  [ $# -eq 1 ] || { echo "usage: scripts/look/same-look.sh BASE"; exit 2; }
  base=$(git rev-parse --verify "$1^{commit}")
  scripts/setup/install-deps.sh
  out=$PWD/build-same-look
  git worktree remove --force "$out/base-tree" 2>/dev/null || true # left by a run that was cut short
  rm -rf "$out"
  mkdir -p "$out"
  git worktree add --detach "$out/base-tree" "$base" >/dev/null
  trap 'git worktree remove --force "$out/base-tree"' EXIT
  # the base's window with this tree's screenshot program, which writes the tree where BASE's may not
  cp tests/support/ScreenshotForm.cpp "$out/base-tree/tests/support/ScreenshotForm.cpp"
  for tree in "$out/base-tree" .; do
    (cd "$tree" && cmake --preset release -DQX_TESTS=ON >/dev/null && cmake --build --preset release --target screenshot_form >/dev/null)
  done
  QX_SAME_LOOK_BASE=$out/base-tree/build-release/tests/screenshot_form QX_SAME_LOOK_OUT=$out \
    scripts/setup/with-x-server.sh "$0" --in-x-server
  exit
fi

unset QT_QPA_PLATFORM
export QX580_SIM_BENCH=private   # never the simulated bench that the user's programs share
out=$QX_SAME_LOOK_OUT
different=0
printf '| case | screenshot | accessibility tree |\n|---|---|---|\n'
for scale in 1 2; do
  for state in running paused; do
    title="Timer QX-580" arguments=()
    [ "$state" = paused ] && title="Timer QX-580 (Pause)" arguments=(pause)
    case=scale$scale-$state
    for side in base this; do
      program=build-release/tests/screenshot_form
      [ "$side" = base ] && program=$QX_SAME_LOOK_BASE
      QT_SCALE_FACTOR=$scale scripts/look/shoot-window.sh "$out/$case-$side.png" "$title" \
        "$program" "${arguments[@]}" "tree=$out/$case-$side.tree" >/dev/null
    done
    pixels=$(compare -metric AE "$out/$case-base.png" "$out/$case-this.png" null: 2>&1 || true)
    if [ "$pixels" = 0 ]; then shot="identical"; else shot="$pixels pixels differ"; different=1; fi
    if cmp -s "$out/$case-base.tree" "$out/$case-this.tree"; then
      tree="identical ($(wc -l <"$out/$case-this.tree") elements)"
    else
      tree="differs: $(diff "$out/$case-base.tree" "$out/$case-this.tree" | grep -c '^[<>]' || true) lines"
      different=1
    fi
    printf '| %s | %s | %s |\n' "$case" "$shot" "$tree"
  done
done
echo
if [ "$different" = 0 ]; then
  echo "the same look and the same accessibility tree as the base"
else
  echo "differences: both sides are in $out"
  exit 1
fi
