#!/bin/sh
# A Slurm job array that filters a folder of pictures, each task its own slice:
#
#   sbatch --array=0-3 scripts/slurm/apply-array.sh photos/ 'out/{dir}/{stem}.jpg' --preset look.prismatica
#
# prismatica-apply takes the slice from SLURM_ARRAY_TASK_ID and SLURM_ARRAY_TASK_COUNT. Outputs appear only
# when complete and finished ones are passed over, so a task that failed can be requeued
# (scontrol requeue JOBID_TASK) or the array submitted again. Exit status 16 says a task is worth retrying
# (a lost GPU, a timeout, memory or disk); 15 that some pictures could not be read or filtered.
#SBATCH --job-name=prismatica-apply
#SBATCH --array=0-3
#SBATCH --requeue
#SBATCH --open-mode=append
set -eu
in=$1
out=$2
shift 2
exec "${PRISMATICA_APPLY:-prismatica-apply}" --recursive "$in" "$out" --skip-existing --progress json "$@"
