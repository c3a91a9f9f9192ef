# Sourced by the build scripts: where ccache is installed, compilations go
# through it, with its cache in the user's ~/.cache/ccache (outside the
# clone), so that a second build of the same sources, in this clone or in
# another, takes its objects from there. Never required: without ccache (or
# with MERVANDES_CCACHE=0) everything is compiled as before. Sets
# cache_args, the arguments for cmake's configure step.
cache_args=()
if [ "${MERVANDES_CCACHE:-1}" != 0 ] && command -v ccache >/dev/null; then
  # Paths inside the clone are hashed relative to it, and the build folder
  # is left out of the hash, so that another clone hits the same entries;
  # the precompiled headers need their defines and time macros left out of
  # the check, and files just checked out must not count as "too new".
  export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1
  export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
  cache_args=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
