# shellcheck shell=bash
# The configured system after failures: a RAID 5 member fails (its dedicated
# spare starts rebuilding), a RAID 1 member is pulled (the global spare takes
# its place), a RAID 10 member fails with no spare left, and a drive reports a
# predictive failure. The clock then moves on, so the rebuilds stand part way.
. "$(dirname "$0")/configured.sh"
quarnsim drive fail 252:1
quarnsim drive remove 252:4
quarnsim drive fail 252:6
quarnsim drive predict 252:0
quarnsim clock +600
