# The files the service's documents read from its working directory: the
# DejaVu fonts of Debian's fonts-dejavu-core under fonts/ (the logo under
# public/ is kept in the repository).
# shellcheck shell=bash
DEJAVU_DIR=${DEJAVU_DIR:-/usr/share/fonts/truetype/dejavu}

# provide_fonts DIR: links fonts/DejaVuSans.ttf and fonts/DejaVuSans-Bold.ttf in DIR.
provide_fonts() {
  local dir=$1 f
  mkdir -p "$dir/fonts"
  for f in DejaVuSans.ttf DejaVuSans-Bold.ttf; do
    [ -e "$dir/fonts/$f" ] || ln -sf "$DEJAVU_DIR/$f" "$dir/fonts/$f"
  done
}
