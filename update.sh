#!/usr/bin/env bash
# Updates this checkout of Kestrune from its own remote and rebuilds it. It shows the commits that
# would come in and asks before changing anything; it only fast-forwards (never merges or rewrites
# local work) and runs nothing but git and the project's own build.
set -uo pipefail

finish() {
    echo
    read -r -p "Press Enter to close this window. " _ || true
}
trap finish EXIT

cd "$(dirname "$(readlink -f "$0")")" || exit 1

if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "$(pwd) is not a git checkout, so there is nothing to update."
    exit 1
fi
branch=$(git symbolic-ref --quiet --short HEAD) || {
    echo "The checkout is not on a branch; nothing to update."
    exit 1
}
upstream=$(git rev-parse --abbrev-ref --symbolic-full-name '@{upstream}' 2>/dev/null) || {
    echo "Branch $branch follows no remote branch; nothing to update."
    exit 1
}
remote=$(git config --get "branch.$branch.remote") || remote=origin

echo "Looking for new commits on $upstream ($(git remote get-url "$remote" 2>/dev/null || echo "$remote"))..."
if ! git fetch --quiet "$remote"; then
    echo "Could not reach $remote. Nothing was changed."
    exit 1
fi

incoming=$(git log --oneline --no-decorate "HEAD..$upstream")
if [ -z "$incoming" ]; then
    echo "Kestrune is up to date."
    exit 0
fi
if ! git merge-base --is-ancestor HEAD "$upstream"; then
    echo "This checkout has commits of its own that $upstream lacks, so it cannot be fast-forwarded."
    echo "Nothing was changed."
    exit 1
fi

echo
echo "Incoming commits:"
echo "$incoming"
echo
read -r -p "Update to these commits and rebuild? [y/N] " answer || answer=
case "$answer" in
    [yY] | [yY][eE][sS]) ;;
    *)
        echo "Nothing was changed."
        exit 0
        ;;
esac

git pull --ff-only "$remote" "${upstream#"$remote"/}" || {
    echo "The update could not be applied. Nothing was changed."
    exit 1
}

echo
echo "Rebuilding..."
if cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null && cmake --build build; then
    echo
    echo "Done. Quit Kestrune and start it again to use the new version."
else
    echo
    echo "The sources were updated but the build failed; the messages above say why."
    exit 1
fi
