# Sourced by scripts/run.sh: a deployment of the client for one run, in a folder of the
# run's own, so that two runs on one build folder never read or replace each other's
# "res/setting.xml" and "all.pem". The client finds both beside the program: it works in
# the program's folder (res/setting.xml) and reads the CA file from the folder of its own
# path (/proc/self/exe). So the run's folder holds the built program under a hard link
# (its own path is then the run's folder; a copy where no link can be made), links to
# what the program reads beside itself from the build (translations/, the entries of
# res/), and, written by the run, its own res/setting.xml and all.pem.
#
#   make_run_deployment <build folder> <program name> <run folder>
#   remove_run_deployment <run folder>   what make_run_deployment and the run put there
make_run_deployment() {
  local build_dir=$1 program=$2 run_dir=$3 entry name
  mkdir -p "$run_dir/res"
  ln -f "$build_dir/$program" "$run_dir/$program" 2>/dev/null ||
    cp -p "$build_dir/$program" "$run_dir/$program"
  ln -sfn "$build_dir/translations" "$run_dir/translations"
  for entry in "$build_dir"/res/*; do
    [ -e "$entry" ] || continue
    name=$(basename "$entry")
    case "$name" in
      # The run writes its own; the rest is the build system's.
      setting.xml | CMakeFiles | CTestTestfile.cmake | cmake_install.cmake) continue ;;
    esac
    ln -sfn "$entry" "$run_dir/res/$name"
  done
}

remove_run_deployment() {
  local run_dir=$1
  case "$run_dir" in */runs/run.*) ;; *) return 0 ;; esac
  rm -rf "$run_dir"
}
