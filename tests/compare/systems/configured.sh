# shellcheck shell=bash
# One controller, twelve SAS disks in enclosure 252: a RAID 5 (0-2), a RAID 1
# (3-4), a RAID 10 (5-8), a global hot spare (9), a spare dedicated to array 0
# (10) and one unconfigured drive (11).
quarnsim init --enclosures 1 --drives 12 --direct 0 --kinds sas-hdd --size 2000000
Tarnix -CfgLdAdd -r5[252:0,252:1,252:2] -a0
Tarnix -CfgLdAdd -r1[252:3,252:4] WB RA -a0
Tarnix -CfgSpanAdd -r10 -Array0[252:5,252:6] -Array1[252:7,252:8] -a0
Tarnix -PDHSP -Set -PhysDrv[252:9] -a0
Tarnix -PDHSP -Set -Dedicated -Array0 -PhysDrv[252:10] -a0
