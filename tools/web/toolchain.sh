# Sourced by the browser build's scripts: points Debian's emscripten at a writable copy
# of its cache and at the JavaScript modules its optimiser needs.
#
# Debian's emscripten freezes its cache under /usr/share, so anything it has to build
# there (a libc++ variant, a JavaScript library list) fails. A copy of that cache and a
# config of our own with FROZEN_CACHE = False live in the web cache folder, shared by
# every checkout on this machine; optimised links need acorn, which Debian keeps in
# /usr/share/nodejs.
#
# After sourcing: EM_CONFIG, NODE_PATH, WEB_CACHE (the cache folder, default
# ~/.cache/colouring-book-web, or $COLOURING_BOOK_WEB_CACHE) and EMSCRIPTEN_VERSION.

emscripten_root=/usr/share/emscripten
if [ ! -x /usr/bin/emcc ] || [ ! -f "$emscripten_root/.emscripten" ]; then
  echo "web: Debian's emscripten is missing; run scripts/install-deps --web" >&2
  return 1 2>/dev/null || exit 1
fi
EMSCRIPTEN_VERSION=$(cat "$emscripten_root/emscripten-version.txt")
WEB_CACHE=${COLOURING_BOOK_WEB_CACHE:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/colouring-book-web}
toolchain_dir=$WEB_CACHE/emscripten-$EMSCRIPTEN_VERSION
mkdir -p "$toolchain_dir"
if [ ! -d "$toolchain_dir/cache" ]; then
  echo "web: copying emscripten's cache to $toolchain_dir/cache"
  rm -rf "$toolchain_dir/cache.partial"
  cp -a "$emscripten_root/cache" "$toolchain_dir/cache.partial"
  rm -f "$toolchain_dir/cache.partial/cache.lock"
  mv "$toolchain_dir/cache.partial" "$toolchain_dir/cache"
fi
if [ ! -f "$toolchain_dir/config" ]; then
  sed -e "s|^FROZEN_CACHE = .*|FROZEN_CACHE = False|" "$emscripten_root/.emscripten" > "$toolchain_dir/config.partial"
  # The packaged file ends without a newline.
  printf "\nCACHE = '%s'\n" "$toolchain_dir/cache" >> "$toolchain_dir/config.partial"
  mv "$toolchain_dir/config.partial" "$toolchain_dir/config"
fi
export EM_CONFIG=$toolchain_dir/config
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
export EMSCRIPTEN_VERSION WEB_CACHE
unset emscripten_root toolchain_dir
