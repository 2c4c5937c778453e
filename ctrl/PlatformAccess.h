// The platform's controller access: which discovery, data provider and
// operating-system drive naming a build uses. A build other than the Linux one
// registers its access once (a static registration object); the getters of the
// controller access layer then hand out its objects. Without a registration
// they hand out the Linux access-library binding.
#pragma once
#include <cstdint>

class ControllerMgmt;
class ControllerDetectorDataProvider;
class OzmDataProvider;
class ExpLd;

class PlatformAccess {
public:
    virtual ControllerMgmt* controllerMgmt() = 0;
    virtual ControllerDetectorDataProvider* cddp() = 0;
    virtual OzmDataProvider* dataProvider() = 0;
    virtual ExpLd* expLd() = 0;
    virtual ~PlatformAccess() {}
};

typedef PlatformAccess* (*PlatformAccessFactory)();

// Registers the factory; the access is created on first use and lives until exit.
void registerPlatformAccess(PlatformAccessFactory factory);
// The registered build's access, null for the Linux binding.
PlatformAccess* platformAccess();

template <typename T>
struct PlatformAccessRegistration {
    PlatformAccessRegistration() { registerPlatformAccess(&create); }
    static PlatformAccess* create()
    {
        static T instance;
        return &instance;
    }
};
