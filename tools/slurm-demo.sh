#!/bin/sh
# The README's Slurm recipe, run for real on this machine: a one-node Slurm
# (Debian's slurm-wlm and munge, every file in a folder of its own under
# $TMPDIR, on two ports that no one listens on when it starts, so that it can
# share a machine with other runs of it and with a real Slurm), an array job of 4 tasks that each convert their share of a
# tree of the sample photos with --shard $SLURM_ARRAY_TASK_ID/
# $SLURM_ARRAY_TASK_COUNT, each writing its report beside the icons, then the
# tree checked against one whole run and the reports against the pictures.
# Every daemon it starts is stopped by its PID, on every way out.
#
#   sh tools/slurm-demo.sh [COPIES]     COPIES times samples/ (default 20)
#
# TILEMINT_CLI names the program (default build/linux/cli/tilemint-cli).
# Needs root (the daemons run as root here) and installs slurm-wlm and munge
# when they are missing. Not part of the test suite.
set -eu
cd "$(dirname "$0")/.."
copies=${1:-20}
cli=$(cd "$(dirname "${TILEMINT_CLI:-build/linux/cli/tilemint-cli}")" && pwd)/$(basename "${TILEMINT_CLI:-tilemint-cli}")
[ -x "$cli" ] || { echo "slurm-demo: no $cli; build it first (cmake --preset linux && cmake --build --preset linux)" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "slurm-demo: run it as root" >&2; exit 1; }
sh tools/install-packages.sh slurm-demo slurm-wlm munge jq

work=$(mktemp -d "${TMPDIR:-/tmp}/tilemint-slurm.XXXXXX")
pids=""
stop() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    for pid in $pids; do
        while kill -0 "$pid" 2>/dev/null; do sleep 0.2; done
    done
    rm -rf "$work"
}
trap stop EXIT
trap 'exit 130' INT TERM

# The tree: COPIES copies of samples/, each in a folder of its own.
i=1
while [ "$i" -le "$copies" ]; do
    mkdir -p "$work/in/copy$i"
    cp -r samples/. "$work/in/copy$i/"
    i=$((i + 1))
done
files=$(find "$work/in" -iname '*.jpg' | wc -l)

# munge: its own key, socket and files.
mkdir -p "$work/munge" "$work/spool" "$work/state" "$work/log"
chmod 755 "$work/munge"
dd if=/dev/urandom of="$work/munge/munge.key" bs=1024 count=1 2>/dev/null
chmod 400 "$work/munge/munge.key"
munged --foreground --force --socket="$work/munge/munge.socket" --key-file="$work/munge/munge.key" \
    --pid-file="$work/munge/munged.pid" --log-file="$work/log/munged.log" --seed-file="$work/munge/seed" \
    >"$work/log/munged.out" 2>&1 &
pids="$pids $!"

# Two TCP ports that no socket on this machine is bound to now (the kernel's
# tables, in hex, in /proc/net/tcp and tcp6), from a random start in the range
# below the kernel's own for outgoing connections.
free_ports() {
    awk -v start="$(od -An -N2 -tu2 /dev/urandom)" '
        function hex(text,    value, i) {
            value = 0
            for (i = 1; i <= length(text); i++) value = value * 16 + index("0123456789ABCDEF", substr(text, i, 1)) - 1
            return value
        }
        FNR > 1 { split($2, local, ":"); taken[hex(local[2])] = 1 }
        END {
            found = 0
            for (i = 0; i < 22000 && found < 2; i++) {
                port = 10000 + (start + i) % 22000
                if (!(port in taken)) { printf "%d ", port; found++ }
            }
        }' /proc/net/tcp /proc/net/tcp6
}
set -- $(free_ports)
[ $# -eq 2 ] || { echo "slurm-demo: no two free ports found" >&2; exit 1; }
controllerPort=$1
nodePort=$2

node=$(hostname -s)
cores=$(nproc)
memoryMiB=$(awk '/^MemTotal:/ { print int($2 / 1024) }' /proc/meminfo)
cat >"$work/slurm.conf" <<EOF
ClusterName=tilemint-demo
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$controllerPort
SlurmdPort=$nodePort
AuthType=auth/munge
AuthInfo=socket=$work/munge/munge.socket
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/affinity
TaskPluginParam=Cores
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
ReturnToService=2
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cores RealMemory=$memoryMiB State=UNKNOWN
PartitionName=demo Nodes=$node Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF="$work/slurm.conf"
# munged makes its socket a moment after it starts.
for _ in $(seq 50); do [ -S "$work/munge/munge.socket" ] && break; sleep 0.1; done
slurmctld -D -i -f "$SLURM_CONF" >"$work/log/slurmctld.out" 2>&1 &
pids="$pids $!"
slurmd -D -N "$node" -f "$SLURM_CONF" >"$work/log/slurmd.out" 2>&1 &
pids="$pids $!"
for _ in $(seq 100); do
    [ "$(sinfo -h -n "$node" -o %T 2>/dev/null)" = "idle" ] && break
    sleep 0.2
done
if [ "$(sinfo -h -n "$node" -o %T 2>/dev/null)" != "idle" ]; then
    echo "slurm-demo: the node did not come up; logs:" >&2
    tail -n 20 "$work/log/"* >&2
    exit 1
fi

# The array job as the README gives it; each task takes a quarter of the
# cores, which task/affinity binds it to (and the tool's default job count
# follows), and 1 GiB (which this Slurm, without its cgroup plugin, counts
# but does not confine). Each task's log begins with its CPU count and ends
# with its summary line.
cat >"$work/job.sh" <<EOF
#!/bin/sh
#SBATCH --array=1-4
#SBATCH --cpus-per-task=$(( cores / 4 > 0 ? cores / 4 : 1 ))
#SBATCH --mem=1G
#SBATCH --output=$work/log/task-%a.out
echo "\$(nproc) CPUs"
exec "$cli" --shard "\$SLURM_ARRAY_TASK_ID/\$SLURM_ARRAY_TASK_COUNT" \\
    --report "$work/out/report-\$SLURM_ARRAY_TASK_ID.jsonl" "$work/in" "$work/out"
EOF
start=$(date +%s%N)
sbatch --wait --parsable "$work/job.sh" >"$work/job.id"
end=$(date +%s%N)

"$cli" --quiet "$work/in" "$work/whole"
icons=$(find "$work/out" -name '*.ico' | wc -l)
if diff -r -x 'report-*.jsonl' "$work/out" "$work/whole" >/dev/null; then verdict="same tree as one whole run"; else verdict="DIFFERENT from one whole run"; fi
# The README's count of failures over the four reports, and one line a picture.
reported=$(cat "$work/out"/report-*.jsonl | wc -l)
failures=$(jq -n '[inputs | select(.status == "failed")] | length' "$work/out"/report-*.jsonl)
echo "slurm-demo: array job $(cat "$work/job.id") of 4 tasks on $node ($cores CPUs): $files pictures, $icons icons," \
    "$(echo "$start $end" | awk '{ printf "%.2f", ($2 - $1) / 1e9 }') s from sbatch until it saw the job end; $verdict;" \
    "$reported lines in the 4 reports, $failures failed"
for task in 1 2 3 4; do
    echo "  task $task on $(head -n 1 "$work/log/task-$task.out"): $(tail -n 1 "$work/log/task-$task.out")"
done
[ "$verdict" = "same tree as one whole run" ] && [ "$reported" -eq "$files" ] && [ "$failures" -eq 0 ]
