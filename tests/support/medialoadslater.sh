#!/bin/sh
# Fails when the given program has the dynamic loader load Qt Multimedia
# before main(). The narrator's player opens it, with the sound server's and
# the codecs' libraries it brings, in the audio module when the first piece
# of speech is made; loaded up front they cost every start-up.
# Usage: medialoadslater.sh PROGRAM
set -eu
loaded=$(ldd "$1")
found=$(echo "$loaded" | awk '{ print $1 }' | grep -E '^libQt6Multimedia' || true)
if [ -n "$found" ]; then
    echo "Loaded before main() by $1:"
    echo "$found"
    exit 1
fi
echo "$1 does not load Qt Multimedia before main()."
