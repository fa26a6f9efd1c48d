#!/bin/sh
# prismatica-apply beside libvips, in one run: one 24 MP JPEG through a Gaussian blur of standard deviation 5
# (Prismatica's Radius is three of them: 15) to a JPEG at quality 90, and a batch of 20 such photos: vips
# fanned out by GNU parallel, one worker a core with one thread each, against one prismatica-apply batch.
# Prints the wall time, the processor time (user and system, of every process and thread) and the peak memory
# (of the largest process) of each, as /usr/bin/time -v measures. On a busy machine the wall times stretch
# with the load; the processor times much less.
#
#   bench/compare-vips.sh [BUILD_FOLDER]      (no display needed)
#
# Needs ImageMagick's convert, vips (libvips-tools), GNU parallel and GNU time: scripts/setup installs them.
set -eu
build=${1:-build}
apply=$(realpath "$build/src/apply/prismatica-apply")
work=$(mktemp -d /tmp/prismatica-vips.XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM
cores=$(nproc)

# A photo-like picture: smooth areas and fine detail, 6000 x 4000.
convert -size 750x500 plasma:fractal -resize '6000x4000!' +noise Gaussian -quality 92 "$work/photo.jpg"
mkdir "$work/batch" "$work/vips" "$work/prismatica"
for i in $(seq -w 1 20); do cp "$work/photo.jpg" "$work/batch/photo$i.jpg"; done

# measure LABEL COMMAND...: one line with the wall time, the processor time and the peak resident memory.
measure() {
  label=$1
  shift
  /usr/bin/time -v -o "$work/time" "$@" >"$work/out" 2>&1 || {
    cat "$work/out"
    exit 1
  }
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time" |
    awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
  cpu=$(sed -n 's/.*\(User\|System\) time (seconds): //p' "$work/time" | awk '{ s += $1 } END { print s }')
  kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time")
  printf '%-44s %8.2f s %8.2f s cpu %7d MB\n' "$label" "$wall" "$cpu" $((kb / 1024))
}

echo "6000 x 4000 JPEG, Gaussian blur sigma 5, JPEG quality 90; $cores cores"
measure "vips gaussblur, one photo" vips gaussblur "$work/photo.jpg" "$work/one-vips.jpg[Q=90]" 5
measure "prismatica-apply, one photo" "$apply" "$work/photo.jpg" "$work/one-prismatica.jpg" \
  "Gaussian Blur:Radius=15" --quality 90
measure "vips, 20 photos, parallel -j $cores" env VIPS_CONCURRENCY=1 parallel -j "$cores" \
  vips gaussblur {} "$work/vips/{/.}.jpg[Q=90]" 5 ::: "$work"/batch/*.jpg
measure "prismatica-apply, 20 photos, one batch" "$apply" "$work/batch" "$work/prismatica/{stem}.jpg" \
  "Gaussian Blur:Radius=15" --quality 90
