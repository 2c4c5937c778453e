# Build settings of Hwprobe, shared by the Linux and the Windows builds.
set(HWPROBE_AGENT_UPGRADE_CODE1 "{6B2E51D4-0C77-4A39-9E2F-21D85A4C7E10}" CACHE STRING "First upgrade code of the system agents")
set(HWPROBE_AGENT_UPGRADE_CODE2 "{A4F0C3B9-5D18-4E62-8B7A-93C6E2F15D84}" CACHE STRING "Second upgrade code of the system agents")
set(HWPROBE_KMRP_CLSID "{3F6A2C81-94D7-4B1E-A05C-7E2D19B84F63}" CACHE STRING "Class id of the configuration service")
# The library's sources, relative to hwprobe/.
set(HWPROBE_SOURCES Debug.cpp Registry.cpp Tables.cpp Kmrp.cpp Ident.cpp Host.cpp Hba.cpp)
