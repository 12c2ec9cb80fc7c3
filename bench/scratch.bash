# Sourced by the benchmark scripts: a scratch folder, and the processes they start (pids+=(...)),
# removed and stopped however the script ends. Keeps the script's own exit status: a kill of a
# process already gone is no failure.
scratch=$(mktemp -d)
pids=()
cleanup() {
  local status=$?
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
  exit "$status"
}
trap cleanup EXIT
