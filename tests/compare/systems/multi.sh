# shellcheck shell=bash
# Three controllers of eight SAS disks each in enclosure 252: a RAID 1 (0-1)
# and a global spare (2) on controller 0, nothing on controller 1, a RAID 5
# (0-3) on controller 2.
quarnsim init --controllers 3 --enclosures 1 --drives 8 --direct 0 --kinds sas-hdd --size 2000000
Tarnix -CfgLdAdd -r1[252:0,252:1] -a0
Tarnix -PDHSP -Set -PhysDrv[252:2] -a0
Tarnix -CfgLdAdd -r5[252:0,252:1,252:2,252:3] -a2
