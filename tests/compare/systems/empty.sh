# shellcheck shell=bash
# The simulator's default system, nothing configured: one controller, two
# enclosures (252, 251) and a drive outside them, a mix of SAS and SATA drives.
quarnsim init --drives 12
