#!/bin/sh
# A single-node Slurm on this machine, started from the system's packages in a folder of its own, runs
# scripts/slurm/apply-array.sh as a 4-task job array over 40 small pictures. Task 1 is cancelled half-way (its
# writes stall in out/b, then scancel stops it) and requeued. Checked: every output is written once, the
# outputs equal one unsharded run's byte for byte, and nothing else is left in the output folder. The daemons
# are stopped and the folder removed however the test ends.
#   slurm_batch.sh PRISMATICA_APPLY FILE_FAULTS_LIBRARY ARRAY_SCRIPT
set -eu
apply=$1
faults=$2
array_script=$3

skip() {
  echo "skipped: $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "the daemons run as root here"
for program in munged slurmctld slurmd sbatch sinfo squeue scontrol scancel convert python3; do
  command -v "$program" >/dev/null 2>&1 || skip "$program is not installed (scripts/setup installs it)"
done

work=$(mktemp -d /tmp/prismatica-slurm.XXXXXX)
daemons=""
cleanup() {
  status=$?
  if [ -n "${job:-}" ]; then
    scancel --full "$job" 2>/dev/null || true
    waited=0
    while [ -n "$(squeue -h -j "$job" 2>/dev/null)" ] && [ $waited -lt 100 ]; do
      sleep 0.2
      waited=$((waited + 1))
    done
  fi
  for pid in $daemons; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in $daemons; do
    while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
  done
  if [ $status -ne 0 ]; then
    for log in "$work"/*.log "$work"/logs/*; do
      [ -f "$log" ] && { echo "--- $log"; tail -n 20 "$log"; }
    done
  fi
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT INT TERM

fail() {
  echo "FAIL: $*"
  exit 1
}

# Ports nobody listens on.
ports=$(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(" ".join(str(x.getsockname()[1]) for x in s))')
set -- $ports
controller_port=$1
node_port=$2
node=$(hostname -s)

mkdir -p "$work/state" "$work/spool" "$work/logs"
dd if=/dev/urandom of="$work/munge.key" bs=1024 count=1 2>/dev/null
chmod 400 "$work/munge.key"
munged --foreground --force --socket="$work/munge.socket" --key-file="$work/munge.key" \
  --pid-file="$work/munged.pid" --log-file="$work/munged.log" --seed-file="$work/munged.seed" &
daemons="$daemons $!"

cat >"$work/slurm.conf" <<CONF
ClusterName=prismatica-test
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$controller_port
SlurmdPort=$node_port
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge.socket
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
PlugStackConfig=$work/plugstack.conf
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SwitchType=switch/none
MpiDefault=none
ReturnToService=2
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
MinJobAge=600
NodeName=$node NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=test Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
: >"$work/plugstack.conf"
export SLURM_CONF="$work/slurm.conf"

# Forty small pictures in two folders, and the run they must match.
mkdir -p "$work/photos/a" "$work/photos/b"
convert -size 48x1280 plasma:fractal -crop 48x32 +repage "$work/photos/p%02d.jpg"
for i in $(seq 0 39); do
  name=$(printf 'p%02d.jpg' "$i")
  if [ "$i" -lt 20 ]; then mv "$work/photos/$name" "$work/photos/a/"; else mv "$work/photos/$name" "$work/photos/b/"; fi
done
filters="Gaussian Blur:Radius=2"
"$apply" --recursive "$work/photos" "$work/whole/{dir}/{stem}.png" "$filters" 2>"$work/whole.log" ||
  fail "the unsharded run: $(cat "$work/whole.log")"

slurmctld -D -i -f "$SLURM_CONF" >"$work/slurmctld.out.log" 2>&1 &
daemons="$daemons $!"
slurmd -D -f "$SLURM_CONF" -N "$node" >"$work/slurmd.out.log" 2>&1 &
daemons="$daemons $!"

# Waits up to about 60 s for a shell condition.
wait_for() {
  tries=0
  until eval "$1"; do
    tries=$((tries + 1))
    [ $tries -lt 300 ] || fail "waited in vain for: $1"
    sleep 0.2
  done
}
wait_for '[ "$(sinfo -h -o %t 2>/dev/null)" = idle ]'

# Task 1 writes in out/a, then stalls at its first file in out/b until it is killed; requeued, it runs
# without the stall.
cat >"$work/apply-task.sh" <<WRAPPER
#!/bin/sh
if [ "\$SLURM_ARRAY_TASK_ID" = 1 ] && [ "\${SLURM_RESTART_COUNT:-0}" = 0 ]; then
  export LD_PRELOAD="$faults" PRISMATICA_FAULT_FOLDER="$work/out/b" PRISMATICA_FAULT="stall:$work/stalled"
  # The preloaded library comes before the sanitizers' run-time, which the sanitizer build then accepts.
  export ASAN_OPTIONS="\${ASAN_OPTIONS:-}:verify_asan_link_order=0"
fi
exec "$apply" "\$@"
WRAPPER
chmod +x "$work/apply-task.sh"

job=$(PRISMATICA_APPLY="$work/apply-task.sh" sbatch --parsable --array=0-3 --cpus-per-task=1 \
  --output="$work/logs/%a.json" --error="$work/logs/%a.err" "$array_script" \
  "$work/photos" "$work/out/{dir}/{stem}.png" "$filters")
wait_for '[ -e "$work/stalled" ]'
scancel "${job}_1"
wait_for '[ -z "$(squeue -h -j "${job}_1" 2>/dev/null)" ]'
scontrol requeue "${job}_1"
# A requeued job waits a while before it may start again; this one need not.
wait_for '[ "$(squeue -h -j "${job}_1" -o %T 2>/dev/null)" = PENDING ]'
scontrol update JobId="${job}_1" StartTime=now
wait_for '[ -z "$(squeue -h -j "$job" 2>/dev/null)" ]'

# Task 1 wrote some pictures before it was killed, and the rest after it was requeued.
first=$(grep -c '"status":"written"' "$work/logs/1.json" | head -n 1)
[ "$(grep -c '"status":"skipped"' "$work/logs/1.json")" -gt 0 ] || fail "task 1 was not killed half-way"
cat "$work"/logs/*.json | grep '"status":"written"' | sed 's/.*"output":"\([^"]*\)".*/\1/' | sort >"$work/written"
[ "$(wc -l <"$work/written")" -eq 40 ] || fail "$(wc -l <"$work/written") outputs written, not 40 (task 1: $first)"
[ -z "$(uniq -d "$work/written")" ] || fail "written more than once: $(uniq -d "$work/written")"
if grep -v '"status":"\(written\|skipped\|interrupted\)"' "$work"/logs/*.json; then fail "an item did not succeed"; fi
[ "$(grep -l '"status":"interrupted"' "$work"/logs/*.json)" = "$work/logs/1.json" ] ||
  fail "only task 1 was interrupted"
diff -r "$work/out" "$work/whole" || fail "the sharded outputs differ from the unsharded run's"
echo "40 outputs, each written once, equal to the unsharded run's"
