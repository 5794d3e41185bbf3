#!/usr/bin/env bash
# Draws the program's images with ImageMagick and writes the resource file
# that lists them. The results are committed; run this after changing it.
#   drawImages.sh [output folder, by default images/ beside this script]
# Each line of the table at the end is one image: its resource path (":/" is
# left off), its size, the glyph and its colour, and an optional background.
# Adding an image is adding a line there.
set -euo pipefail
out=${1:-$(cd "$(dirname "$0")" && pwd)/images}
rm -rf "$out/new" "$out/ui" "$out/image" "$out/images.qrc"
mkdir -p "$out"

BLUE='rgb(29,137,239)'
RED='rgb(241,84,53)'
DARKRED='rgb(226,41,17)'
WHITE='rgb(255,255,255)'
GREY='rgb(96,96,96)'

files=()

# The glyphs, drawn on a 64 x 64 canvas in the colour $2.
glyph() {
  local c=$2
  local s="fill none stroke $c stroke-linecap round stroke-linejoin round"
  case $1 in
  none) echo "" ;;
  scanner)
    echo "$s stroke-width 5 roundrectangle 6,30 58,52 6,6 line 10,23 52,9 stroke-width 4 line 14,41 34,41 fill $c stroke none circle 48,41 48,38" ;;
  quit) echo "$s stroke-width 6 line 19,19 45,45 line 45,19 19,45" ;;
  max) echo "$s stroke-width 5 rectangle 18,18 46,46" ;;
  min) echo "$s stroke-width 6 line 17,34 47,34" ;;
  gear)
    echo "$s stroke-width 6 circle 32,32 32,19 stroke-width 8 line 49,32 56,32 line 44,44 49,49 line 32,49 32,56" \
         "line 20,44 15,49 line 15,32 8,32 line 20,20 15,15 line 32,15 32,8 line 44,20 49,15" ;;
  folder) echo "$s stroke-width 5 path 'M 8,15 L 24,15 L 30,21 L 56,21 L 56,50 L 8,50 Z'" ;;
  folderOpen)
    echo "$s stroke-width 5 path 'M 8,50 L 8,14 L 23,14 L 29,20 L 50,20 L 50,28' path 'M 8,50 L 18,28 L 58,28 L 48,50 Z'" ;;
  floppy)
    echo "$s stroke-width 5 path 'M 10,10 L 45,10 L 54,19 L 54,54 L 10,54 Z' rectangle 21,10 41,23 rectangle 19,36 45,54" ;;
  floppyPen)
    echo "$s stroke-width 5 path 'M 8,10 L 40,10 L 48,18 L 48,30' path 'M 28,54 L 8,54 L 8,10' rectangle 18,10 36,22" \
         "stroke-width 6 line 34,56 56,34" ;;
  picture)
    echo "$s stroke-width 5 roundrectangle 7,12 57,52 4,4 polyline 12,47 25,31 35,41 44,33 53,44 stroke-width 4 circle 45,22 45,18" ;;
  picturePlus)
    echo "$s stroke-width 5 roundrectangle 5,12 47,50 4,4 polyline 9,45 20,31 29,40 37,33 43,40 fill $c stroke-width 1" \
         "circle 50,48 50,37 stroke $WHITE stroke-width 4 line 50,42 50,54 line 44,48 56,48" ;;
  pictureDown)
    echo "$s stroke-width 5 roundrectangle 5,10 47,48 4,4 polyline 9,43 20,29 29,38 37,31 43,38 fill $c stroke-width 1" \
         "circle 50,48 50,37 stroke $WHITE stroke-width 4 line 50,42 50,54 line 45,49 50,54 line 50,54 55,49" ;;
  trash)
    echo "$s stroke-width 5 line 10,16 54,16 polyline 25,16 25,9 39,9 39,16 path 'M 16,16 L 20,56 L 44,56 L 48,16'" \
         "stroke-width 4 line 28,25 28,47 line 36,25 36,47" ;;
  rotateLeft)
    echo "$s stroke-width 6 path 'M 20,22 A 18,18 0 1 1 19,47' fill $c stroke none polygon 7,19 25,11 26,30" ;;
  rotateRight)
    echo "$s stroke-width 6 path 'M 44,22 A 18,18 0 1 0 45,47' fill $c stroke none polygon 57,19 39,11 38,30" ;;
  sun)
    echo "$s stroke-width 5 circle 32,32 32,21 line 32,4 32,11 line 32,53 32,60 line 4,32 11,32 line 53,32 60,32" \
         "line 12,12 17,17 line 47,47 52,52 line 52,12 47,17 line 12,52 17,47" ;;
  contrast) echo "$s stroke-width 5 circle 32,32 32,9 fill $c stroke none path 'M 32,9 A 23,23 0 0 1 32,55 Z'" ;;
  page)
    echo "$s stroke-width 5 path 'M 14,6 L 40,6 L 52,18 L 52,58 L 14,58 Z' polyline 38,6 38,20 52,20" \
         "stroke-width 4 line 22,32 44,32 line 22,41 44,41 line 22,50 36,50" ;;
  pageIn)
    echo "$s stroke-width 5 path 'M 20,6 L 44,6 L 56,18 L 56,58 L 20,58 L 20,44' polyline 42,6 42,20 56,20" \
         "stroke-width 5 line 6,32 34,32 polyline 25,23 34,32 25,41" ;;
  copy)
    echo "$s stroke-width 5 path 'M 8,14 L 8,58 L 40,58' roundrectangle 18,6 54,48 4,4 stroke-width 4 line 26,20 46,20" \
         "line 26,29 46,29 line 26,38 40,38" ;;
  pageSearch)
    echo "$s stroke-width 5 path 'M 36,58 L 10,58 L 10,6 L 36,6 L 48,18 L 48,26' polyline 34,6 34,20 48,20" \
         "stroke-width 5 circle 40,42 40,32 stroke-width 6 line 47,49 57,59" ;;
  pageMark)
    echo "$s stroke-width 5 path 'M 14,6 L 40,6 L 52,18 L 52,58 L 14,58 Z' polyline 38,6 38,20 52,20" \
         "stroke-width 5 circle 33,39 33,29" ;;
  pdf)
    echo "fill $WHITE stroke $GREY stroke-width 3 stroke-linejoin round path 'M 12,4 L 42,4 L 54,16 L 54,60 L 12,60 Z'" \
         "fill none polyline 42,4 42,16 54,16 fill $DARKRED stroke none roundrectangle 8,28 44,46 3,3" \
         "fill $WHITE rectangle 13,33 16,42 rectangle 13,33 21,35 rectangle 19,33 21,38 rectangle 13,37 21,38" \
         "rectangle 24,33 27,42 rectangle 24,33 31,35 rectangle 24,40 31,42 rectangle 30,34 32,41" \
         "rectangle 35,33 38,42 rectangle 35,33 41,35 rectangle 35,37 40,38" ;;
  scannerColour)
    echo "fill $BLUE stroke none roundrectangle 6,28 58,52 7,7 fill $WHITE rectangle 12,36 52,40" \
         "fill rgb(255,190,30) rectangle 12,36 26,40 fill rgb(60,190,90) rectangle 26,36 40,40" \
         "fill none stroke $DARKRED stroke-width 5 stroke-linecap round line 10,20 54,11" ;;
  findDevice)
    echo "$s stroke-width 4 roundrectangle 4,32 42,54 5,5 line 8,26 38,18 line 10,45 24,45" \
         "fill $WHITE stroke-width 5 circle 43,25 43,11 fill none stroke-width 7 line 53,35 60,42" ;;
  crest)
    echo "fill $RED stroke none path 'M 32,4 L 58,14 L 54,42 L 32,60 L 10,42 L 6,14 Z'" \
         "fill none stroke $WHITE stroke-width 5 stroke-linejoin round polyline 18,24 32,34 46,24 polyline 18,36 32,46 46,36" ;;
  tick) echo "$s stroke-width 9 polyline 13,33 27,47 51,18" ;;
  chevronDown) echo "$s stroke-width 7 polyline 16,24 32,40 48,24" ;;
  deviceList)
    echo "$s stroke-width 5 roundrectangle 8,6 56,26 5,5 stroke-width 4 line 16,16 36,16 fill $c stroke none circle 47,16 47,13" \
         "fill none stroke $c stroke-width 5 line 10,38 54,38 line 10,48 54,48 line 10,58 38,58" ;;
  *) echo "drawImages.sh: unknown glyph $1" >&2; exit 1 ;;
  esac
}

# icon <path> <size> <glyph> <colour> [disc:COLOUR | rect:COLOUR | flat:COLOUR]
icon() {
  local path=$1 size=$2 g=$3 colour=$4 bg=${5:-}
  [[ $size == *x* ]] || size=${size}x$size
  local under=""
  case $bg in
  disc:*) under="fill ${bg#disc:} stroke none circle 32,32 32,1" ;;
  rect:*) under="fill ${bg#rect:} stroke none roundrectangle 0,8 63,55 10,10" ;;
  esac
  local backdrop=(-background none)
  case $bg in flat:*) backdrop=(-background "${bg#flat:}" -flatten) ;; esac
  mkdir -p "$out/$(dirname "$path")"
  convert -size 64x64 xc:none ${under:+-draw "$under"} -draw "$(glyph "$g" "$colour")" \
    -resize "${size}!" "${backdrop[@]}" -strip "$out/$path"
  files+=("$path")
}

# panel <path> <size> <top colour> <bottom colour>: a soft background picture
panel() {
  local path=$1 size=$2 top=$3 bottom=$4
  mkdir -p "$out/$(dirname "$path")"
  local w=${size%x*} h=${size#*x}
  convert -size "$size" "gradient:$top-$bottom" \
    -fill 'rgba(255,255,255,0.35)' -draw "circle $((w * 4 / 5)),$((h / 5)) $((w * 4 / 5 + w / 4)),$((h / 5))" \
    -fill 'rgba(255,255,255,0.25)' -draw "circle $((w / 8)),$((h * 9 / 10)) $((w / 8 + w / 5)),$((h * 9 / 10))" \
    -strip "$out/$path"
  files+=("$path")
}

# strip <path>: the waiting strip, 280 x 13, 39 frames of a block running across
strip() {
  local path=$1 frames=() i x
  for ((i = 0; i < 39; i++)); do
    x=$((i * 320 / 38 - 40))
    frames+=('(' -size 280x13 'xc:rgb(232,241,251)' -fill "$BLUE" -draw "roundrectangle $x,2 $((x + 40)),10 4,4" ')')
  done
  mkdir -p "$out/$(dirname "$path")"
  convert -dispose background -delay 4 "${frames[@]}" -loop 0 "$out/$path"
  files+=("$path")
}

# --- The images -------------------------------------------------------------
icon new/prefix/resUi/scanColor.png      64 scannerColour none
icon new/prefix/resUi/save.png           32 floppy        "$BLUE"
icon new/prefix/resUi/open.png           32 folderOpen    "$BLUE"
icon new/prefix/resUi/saveAs.png         32 floppyPen     "$BLUE"
icon new/prefix/resUi/file-search-fill.png 32 pageSearch  "$BLUE"
icon new/prefix/resUi/ofd.png            32 pageMark      "$BLUE"
icon new/prefix/resUi/copy.png           32 copy          "$BLUE"
icon new/prefix/resUi/set2.png           32 gear          "$BLUE"
icon new/prefix/resUi/del.png            32 trash         "$BLUE"

icon new/prefix/images/4.png             32 pageIn        "$BLUE"
icon new/prefix/images/12@2x.png         48 rotateLeft    "$GREY"
icon new/prefix/images/Light.png         32 sun           "$GREY"
icon new/prefix/images/Sharpness.png     32 contrast      "$GREY"
icon new/prefix/images/pdfView.jpg       128 pdf          none flat:white
strip new/prefix/images/restartConect.gif

for skin in blue red; do
  if [ $skin = blue ]; then c=$BLUE; title=$BLUE; dark='rgb(20,110,200)'; else c=$DARKRED; title=$WHITE; dark='rgb(190,30,10)'; fi
  icon ui/$skin/scanner.png        32 scanner    "$title"
  icon ui/$skin/scanner-16.png     16 scanner    "$title"
  icon ui/$skin/quit.png           32 quit       "$title"
  icon ui/$skin/quit-16.png        16 quit       "$title"
  icon ui/$skin/max.png            32 max        "$title"
  icon ui/$skin/max-16.png         16 max        "$title"
  icon ui/$skin/min.png            32 min        "$title"
  icon ui/$skin/min-16.png         16 min        "$title"
  icon ui/$skin/set.png            48 gear       "$c"
  icon ui/$skin/setHover.png       48 gear       "$WHITE" "disc:$c"
  icon ui/$skin/OpenCfg.png        48 folder     "$c"
  icon ui/$skin/OpenCfgHover.png   48 folder     "$WHITE" "disc:$c"
  icon ui/$skin/saveCfg.png        48 floppy     "$c"
  icon ui/$skin/saveCfgHover.png   48 floppy     "$WHITE" "disc:$c"
  icon ui/$skin/saveFile.png       48 pictureDown "$c"
  icon ui/$skin/saveFileHover.png  48 picture    "$WHITE" "disc:$c"
  icon ui/$skin/openPic.png        48 picturePlus "$c"
  icon ui/$skin/openPicHover.png   48 picture    "$WHITE" "disc:$c"
  icon ui/$skin/delFiles.png       48 trash      "$c"
  icon ui/$skin/delFilesHover.png  48 trash      "$WHITE" "disc:$c"
  icon ui/$skin/ofd-new.png        64x48 none    none "rect:$dark"
  icon ui/$skin/ocr-new.png        64x48 none    none "rect:$dark"
  icon ui/$skin/findDevices.png    90x85 findDevice "$c"
done
icon ui/blue/ofd-blue.png          64x48 none        none "rect:$BLUE"
icon ui/red/ofd.png                64x48 none        none "rect:$DARKRED"
icon ui/blue/ChooseDir-48.png      48 folderOpen     "$BLUE"
icon ui/red/chooseDir-32.png       32 folderOpen     "$DARKRED"
icon ui/blue/leftFlip.png          32 rotateLeft     "$BLUE"
icon ui/blue/RightFlip.png         32 rotateRight    "$BLUE"
icon ui/red/leftFLip-32.png        32 rotateLeft     "$DARKRED"
icon ui/red/rightFlip-32.png       32 rotateRight    "$DARKRED"
icon ui/red/scanIcon.png           32 scanner        "$WHITE"
# The disabled Scan button's background in every skin: empty, the button's
# own icon shows (greyed) on it.
icon ui/red/scanIcon--.png         32 none           none
# The Scan button's icon in the plain look: on its white face under the
# mouse or pressed, and disabled.
icon ui/red/scanIconOnWhite.png    32 scanner        'rgb(47,84,150)'
icon ui/red/scanIconOff.png        32 scanner        'rgb(78,89,105)'
icon ui/red/holmcrest.png          64 crest          none
panel ui/red/mainUi.png            480x320 'rgb(253,236,232)' 'rgb(240,242,244)'
panel ui/blue/aboutUi.png          454x538 'rgb(255,255,255)' 'rgb(214,234,252)'
panel ui/red/aboutUi.png           454x538 'rgb(255,255,255)' 'rgb(252,222,214)'
panel ui/blue/listUi.png           480x320 'rgb(255,255,255)' 'rgb(226,239,252)'
panel ui/red/listDeviceUi.png      480x320 'rgb(255,255,255)' 'rgb(252,232,226)'
panel ui/blue/findUi.png           721x556 'rgb(255,255,255)' 'rgb(226,239,252)'
panel ui/red/findUi.png            721x556 'rgb(255,255,255)' 'rgb(252,232,226)'

# Settings window.
icon new/prefix/resUi/set3.png           32 gear          "$BLUE"
icon ui/red/check-red-1-7.png            15 tick          "$WHITE"
icon ui/red/arrows3.png                  16 chevronDown   "$DARKRED"
icon ui/blue/arrows32.png                16 chevronDown   "$BLUE"
panel ui/red/setUiMain.png         610x673 'rgb(253,236,232)' 'rgb(240,242,244)'
panel ui/red/setUiTable.png        600x600 'rgb(255,255,255)' 'rgb(253,240,236)'
panel ui/blue/setUi.png            600x600 'rgb(255,255,255)' 'rgb(236,244,252)'

# Device list window.
icon new/prefix/resUi/deviceM.png        32 deviceList    "$BLUE"
panel ui/red/new/listDeviceUi.png  548x722 'rgb(255,255,255)' 'rgb(252,232,226)'

# Test result window (its background).
panel image/1.png                  585x502 'rgb(255,255,255)' 'rgb(236,244,252)'

# --- The resource file ------------------------------------------------------
{
  echo '<RCC>'
  echo '  <qresource prefix="/">'
  for f in "${files[@]}"; do echo "    <file>$f</file>"; done
  echo '  </qresource>'
  echo '</RCC>'
} > "$out/images.qrc"
