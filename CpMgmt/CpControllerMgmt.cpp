/*
 * Turns parsed command records into bindings, runs them on their controllers and reduces the
 * results to one number. execute walks the records in order, gets one binding or a list of them
 * for each, and keeps unfinished bindings for further passes once the records are through. The
 * lookups share two lists, ids_ and controllers_, which are filled on demand and dropped at the
 * end of a run. Bindings are freed before the controllers they were created with.
 */
#include "CpMgmt/CpControllerMgmt.h"
#include "ctrl/DataProvider.h"

#include <cstdio>
#include <new>

#include "CpMgmt/CpController.h"
#include "CpMgmt/CpControllerFactory.h"
#include "ctrl/ControllerMgmt.h"
#include "util/CtMessage.h"
#include "raid/RaidManager.h"

CpControllerMgmt* CpControllerMgmt::getInstance() {
    static CpControllerMgmt mgmt;
    return &mgmt;
}

// Registration has to come before the factory is first asked for a binding, and doing it here
// places it ahead of every lookup made through this object.
CpControllerMgmt::CpControllerMgmt() : ids_(nullptr), controllers_(nullptr) { registerCpControllers(); }

CpControllerMgmt::~CpControllerMgmt() {}

// Explores once and keeps the result until releaseControllers clears it. When no manager is
// available ids_ stays null, so callers test ids_ afterwards instead of a return value.
void CpControllerMgmt::ensureControllerIds() {
    if (ids_) return;
    ControllerMgmt* m = getControllerMgmt(MGMT_KIND_DEFAULT);
    if (!m) {
        printMessage(kMsgApplicationErrorFailedCreating);
        return;
    }
    ids_ = m->explore();
}

// Looks just among the controllers created so far; null means not created yet or not present, and
// getCpController then goes on to create more.
Controller* CpControllerMgmt::findController(unsigned char adapter) {
    if (!controllers_) return nullptr;
    for (unsigned char i = 0; i < controllers_->count(); ++i) {
        Controller* c = controllers_->get(i);
        if (c->getControllerId()->getAdapterNumber() == adapter) return c;
    }
    return nullptr;
}

CpController* CpControllerMgmt::getCpController(ParsedObject* record) {
    unsigned short c = record->getCommandToken();
    unsigned char a = record->getAdapter();
    if (a == kAdapterNone) return new (std::nothrow) CpController(nullptr, record);

    Controller* ctrl = findController(a);
    if (!ctrl) {
        ensureControllerIds();
        if (!ids_) {
            if (runsWithoutController(c)) return new (std::nothrow) CpController(nullptr, record);
            printf("ERROR:Could not detect controller.\n");
            printMessage(kMsgFailedGetControlleridList);
            return nullptr;
        }
        // Continue after the last id that already has a number.
        unsigned char n = ids_->count();
        unsigned char start = 0;
        int next = -1;  // -1: the first controller takes its class's first number
        // Counts down with i one above the index, since an unsigned char cannot go below zero to
        // end the loop. With four ids numbered 0, 1, none, none it stops at i = 2, giving start 2
        // and next 2.
        for (unsigned char i = n; i > 0; --i) {
            unsigned char number = ids_->get(i - 1)->getAdapterNumber();
            if (number != kAdapterNone) {
                start = i;
                next = number + 1;
                break;
            }
        }
        if (start >= n) return nullptr;
        ControllerMgmt* m = getControllerMgmt(MGMT_KIND_DEFAULT);
        for (unsigned char i = start; m && i < n; ++i) {
            ControllerId* id = ids_->get(i);
            Controller* created = m->create(id);
            if (!created) continue;
            if (next < 0) next = created->firstAdapterNumber();
            id->setAdapterNumber(static_cast<unsigned char>(next++));
            if (!controllers_) controllers_ = new (std::nothrow) ArrayList<Controller*>(4);
            if (!controllers_ || controllers_->add(created) != 0) {
                delete created;
                break;
            }
            // Creation stops at the adapter asked for; the ids behind it stay unnumbered, and a
            // later call resumes there.
            if (id->getAdapterNumber() == a) {
                ctrl = created;
                break;
            }
        }
    }
    if (!ctrl) {
        if (runsWithoutController(c)) return new (std::nothrow) CpController(nullptr, record);
        printMessage(kMsgUserSpecifiedControllerNot);
        return nullptr;
    }
    CpControllerFactory* factory = CpControllerFactory::getInstance();
    if (!factory) return nullptr;
    CpController* cp = factory->create(ctrl, record);
    if (!cp) printMessage(kMsgFailedCreateCpcontrollerObject);
    return cp;
}

ArrayList<CpController*>* CpControllerMgmt::getAllCpControllers(ParsedObject* record) {
    ArrayList<CpController*>* list = nullptr;
    CpControllerFactory* factory = nullptr;
    if (!controllers_) {
        ensureControllerIds();
        ControllerMgmt* m = ids_ ? getControllerMgmt(MGMT_KIND_DEFAULT) : nullptr;
        controllers_ = m ? m->createAll(ids_) : nullptr;
        if (controllers_) {
            int next = -1;
            for (unsigned char i = 0; i < controllers_->count(); ++i) {
                Controller* c = controllers_->get(i);
                if (next < 0) next = c->firstAdapterNumber();
                c->getControllerId()->setAdapterNumber(static_cast<unsigned char>(next++));
            }
        }
    }
    if (controllers_) factory = CpControllerFactory::getInstance();
    if (factory) list = new (std::nothrow) ArrayList<CpController*>(controllers_->count());
    for (unsigned char i = 0; list && i < controllers_->count(); ++i) {
        Controller* ctrl = controllers_->get(i);
        ParsedObject* copy = record->clone();
        if (copy) copy->setAdapter(ctrl->getControllerId()->getAdapterNumber());
        CpController* cp = factory->create(ctrl, copy);
        if (!cp || list->add(cp) != 0) {
            // Without a binding nobody owns the copy, so it is freed here; with one, deleting the
            // binding frees its record too. Bindings already collected are dropped as well, and
            // the null list ends the loop, so the caller gets the full set or nothing.
            if (!cp) delete copy;
            delete cp;
            deleteAll(list);
            list = nullptr;
        }
    }
    delete record;
    return list;
}

// Controllers are given back through release, while the ids are deleted together with their list.
// Both pointers return to null because the lookups take null to mean not yet explored or created.
void CpControllerMgmt::releaseControllers() {
    if (controllers_) {
        for (unsigned char i = 0; i < controllers_->count(); ++i) controllers_->get(i)->release();
        delete controllers_;
        controllers_ = nullptr;
    }
    if (ids_) {
        deleteAll(ids_);
        ids_ = nullptr;
    }
}

namespace {

void deleteBindings(ArrayList<CpController*>* list, unsigned char from) {
    if (!list) return;
    for (unsigned char i = from; i < list->count(); ++i) delete list->get(i);
}

// Run status across records: a count command answers its last result; any other
// command answers the first failure, so a later success cannot hide it. A search that
// finds nothing on one adapter (the event log's class filter) is no failure: the other
// adapters are searched too, and its status stands only when none found anything.
struct RunStatus {
    explicit RunStatus(bool countArg) : count(countArg) {}
    // Results 0, 5, 0 leave 5 for an ordinary command, while counts 4 and then 6 leave 6.
    void add(int r) {
        if (count) result = r;
        else if (result == 0) result = r;
        found = found || r == 0;
    }
    void addNothingFound(int r) {
        if (nothingFound == 0) nothingFound = r;
    }
    // A failure wins; after that, one success hides the adapters where nothing was found. Status 7
    // for nothing found on one adapter and 0 on another gives 0, but 7 on both gives 7.
    int exitStatus() const { return result != 0 || found ? result : nothingFound; }
    bool count;
    int result = 0;
    bool found = false;
    int nothingFound = 0;
};

}  // namespace

int CpControllerMgmt::execute(ArrayList<ParsedObject*>* records) {
    if (!records) return -1;
    // A command run starts from fresh firmware reads.
    forgetFirmwareReads();
    unsigned char n = records->count();
    RunStatus status(n > 0 && isCountCommand(records->get(0)->getCommandToken()));
    ArrayList<CpController*>* pending = nullptr;
    bool ranAny = false;

    for (unsigned char i = 0; i < n; ++i) {
        ParsedObject* record = records->get(i);
        unsigned short c = record->getCommandToken();

        if (c == kCmdAdpCount) {
            ArrayList<CpController*>* list = getAllCpControllers(record);
            int count = list ? list->count() : 0;
            deleteBindings(list, 0);
            delete list;
            releaseControllers();
            // getAllCpControllers already deleted this record and the earlier ones were handled in
            // their turn, so the records after i are what remains to be freed.
            for (unsigned char j = i + 1; j < n; ++j) delete records->get(j);
            delete records;
            deleteBindings(pending, 0);
            delete pending;
            printMessage(kMsgControllerCount, count);
            return count;
        }

        ArrayList<CpController*>* list = nullptr;
        if (record->getAdapter() == ParsedObject::kAllAdapters) {
            list = getAllCpControllers(record);
            if (!list) {
                status.add(-1);
                continue;
            }
        } else {
            CpController* cp = getCpController(record);
            if (!cp) {
                printMessage(kMsgFailedGetCpcontrollerObject);
                // getCpController leaves the record with its caller on failure, unlike
                // getAllCpControllers above, where deleting it here would free it twice.
                delete record;
                status.add(-1);
                continue;
            }
            list = new (std::nothrow) ArrayList<CpController*>(1);
            if (!list || list->add(cp) != 0) {
                delete cp;
                delete list;
                status.add(-1);
                continue;
            }
        }

        for (unsigned char j = 0; j < list->count(); ++j) {
            CpController* cp = list->get(j);
            int r = cp->execute();
            ranAny = true;
            const bool nothing = cp->foundNothing();
            if (nothing) status.addNothingFound(r);
            else status.add(r);
            // For a count command a nonzero result is an answer, not a failure, so the remaining
            // controllers still run.
            if (r != 0 && !isCountCommand(c) && !nothing) {
                // The rest of this record's controllers are not run.
                delete cp;
                deleteBindings(list, j + 1);
                break;
            }
            if (cp->isComplete()) {
                delete cp;
            } else {
                if (!pending) pending = new (std::nothrow) ArrayList<CpController*>(4);
                if (!pending || pending->add(cp) != 0) delete cp;
            }
        }
        // Frees just the list: its bindings have each been deleted or moved to pending by now.
        delete list;
    }
    delete records;

    // Further passes for processors that asked for one.
    while (status.exitStatus() == 0 && pending && pending->count() > 0 && ranAny) {
        // A pass that finds each pending binding complete leaves this false and ends the loop; a
        // nonzero result ends it through exitStatus.
        ranAny = false;
        for (unsigned char i = 0; i < pending->count(); ++i) {
            CpController* cp = pending->get(i);
            if (cp->isComplete()) continue;
            int r = cp->execute();
            ranAny = true;
            if (r != 0) {
                status.add(r);
                break;
            }
        }
    }
    deleteBindings(pending, 0);
    delete pending;

    RaidManager::destroyAll();
    releaseControllers();
    return status.exitStatus();
}
