# Sourced by scripts/run.sh: a deployment of the client for one run, in a folder of the
# run's own, so that two runs on one build folder never read or replace each other's
# "res/setting.xml" and "all.pem". The client finds both beside the program: it works in
# the program's folder (res/setting.xml) and reads the CA file from the folder of its own
# path (/proc/self/exe). So the run's folder holds the built program under a hard link
# (its own path is then the run's folder; a copy where no link can be made), links to
# what the program reads beside itself from the build (translations/, the entries of
# res/), and, written by the run, its own res/setting.xml and all.pem.
#
# A run holds a lock (flock) on its folder's "lock" file from its start to its end, and so
# does every process it starts that may still use the folder (the client, xvfb-run and its
# X server); the service double does not, and ends with the run. So a folder whose lock
# nobody holds is one whose run is gone, however it ended (SIGKILL included), and a later
# run removes it; a folder whose lock is held, or that has no lock file (a run of an
# older script), is left alone.
#
#   lock_run_deployment <run folder>     sets run_lock, the descriptor that holds the lock
#   sweep_run_deployments <runs folder>  removes the folders of runs that are gone
#   make_run_deployment <build folder> <program name> <run folder>
#   remove_run_deployment <run folder>   what make_run_deployment and the run put there
lock_run_deployment() {
  local run_dir=$1
  # Held before the file takes its name, so that a sweep never finds it free.
  exec {run_lock}>"$run_dir/lock.new"
  flock -n "$run_lock"
  mv -f "$run_dir/lock.new" "$run_dir/lock"
}

sweep_run_deployments() {
  local runs=$1 dir
  for dir in "$runs"/run.*; do
    [ -f "$dir/lock" ] || continue
    # The lock is taken for the removal, so that two sweeps never race on one folder.
    if (flock -n 9 && rm -rf "$dir") 9<"$dir/lock" 2>/dev/null; then
      echo "removed the folder of a run that is gone: $dir"
    fi
  done
}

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
