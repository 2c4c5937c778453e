// The platform's controller access: which discovery, data provider and
// operating-system drive naming a build uses. A build other than the Linux one
// registers its access once (a static registration object); the getters of the
// controller access layer then hand out its objects. Without a registration
// they hand out the Linux access-library binding.
#pragma once
#include <cstdint>

class Controller;
class ControllerMgmt;
class ControllerDetectorDataProvider;
class OzmDataProvider;
class ExpLd;
class ProgressDisplays;

// Host and driver lines that a build other than the Linux one prints from its own
// system and driver in the version, all-in-one log and summary commands.
class PlatformReport {
public:
    // The driver name and version block of -Version -Driver; the driver command's status.
    virtual int printDriverVersion(Controller* controller) = 0;
    // Operating-system, processor and memory lines of the all-in-one log.
    virtual void printOperatingSystem() = 0;
    virtual void printProcessor() = 0;
    virtual void printPhysicalMemory() = 0;
    // The summary's operating-system line, written into its 200-byte field.
    virtual void formatOperatingSystem(char* field) = 0;
    virtual ~PlatformReport() {}
};

class PlatformAccess {
public:
    virtual ControllerMgmt* controllerMgmt() = 0;
    virtual ControllerDetectorDataProvider* cddp() = 0;
    virtual OzmDataProvider* dataProvider() = 0;
    virtual ExpLd* expLd() = 0;
    // The build's own report lines; null where the Linux build's apply.
    virtual PlatformReport* report() { return nullptr; }
    // The build's live progress displays of -ProgDsply; null where -ProgDsply ends at once.
    virtual ProgressDisplays* progressDisplays() { return nullptr; }
    virtual ~PlatformAccess() {}
};

typedef PlatformAccess* (*PlatformAccessFactory)();

// Registers the factory; the access is created on first use and lives until exit.
void registerPlatformAccess(PlatformAccessFactory factory);
// The registered build's access, null for the Linux binding.
PlatformAccess* platformAccess();
// The registered build's report lines, null for the Linux build.
PlatformReport* platformReport();
// The registered build's live progress displays, null for the Linux build.
ProgressDisplays* platformProgressDisplays();

template <typename T>
struct PlatformAccessRegistration {
    PlatformAccessRegistration() { registerPlatformAccess(&create); }
    static PlatformAccess* create() {
        static T instance;
        return &instance;
    }
};
