// Drive-command records: the shared drive list and the records' own copies.
#include <gtest/gtest.h>

#include "parsers/PdParsedObjects.h"
#include "util/EnclSlotId.h"

namespace raid_drive_records_test {

namespace {
// The list and both ids are heap-allocated and pass to the caller. The first test leaves freeing
// them to the records, the second deletes the ids and then the list itself.
ArrayList<EnclSlotId*>* twoDrives() {
    ArrayList<EnclSlotId*>* l = new ArrayList<EnclSlotId*>(4);
    l->add(new EnclSlotId(32, 1));
    l->add(new EnclSlotId(0xFFFF, 4));
    return l;
}
}  // namespace

TEST(DriveRecords, SharedListLivesUntilTheLastRecordOfTheCommand) {
    ArrayList<EnclSlotId*>* drives = twoDrives();
    PdClrParsedObject* all = new PdClrParsedObject(41, drives, 1, 252);
    ParsedObject* c0 = all->clone();
    PdPrpRmvParsedObject* other = new PdPrpRmvParsedObject(46, drives, 1, 0);
    ParsedObject* c1 = other->clone();
    // One counter covers both record classes: two records built on the list plus their two clones
    // make 4.
    EXPECT_EQ(4, sharedPdListCount);
    // With both originals gone the clones still hold two references, so the list can be read
    // below.
    delete all;
    delete other;
    PdClrParsedObject* clone = dynamic_cast<PdClrParsedObject*>(c0);
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(drives, clone->getPdList());
    EXPECT_EQ(4, clone->getPdList()->get(1)->getSlotId());
    EXPECT_EQ(1, clone->operation);
    delete c0;
    delete c1;  // the last one frees the list (the sanitizer build checks it is freed once)
    EXPECT_EQ(0, sharedPdListCount);
}

TEST(DriveRecords, CopyingRecordsOwnTheirLists) {
    ArrayList<EnclSlotId*>* drives = twoDrives();
    ArrayList<unsigned int*> arrays(4);
    unsigned int a0 = 0, a2 = 2;
    arrays.add(&a0);
    arrays.add(&a2);
    // Of the four flags only the third is 0, which is how the checks further down tell revertible
    // (0) from enclAffinity (1).
    PdHspParsedObject* hsp = new PdHspParsedObject(47, drives, &arrays, 1, 1, 0, 1, 252);
    // The ids go before the list that points to them. From here on the record has nothing but its
    // own copies to clone from.
    for (unsigned char i = 0; i < drives->count(); ++i) delete drives->get(i);
    delete drives;
    PdHspParsedObject* clone = dynamic_cast<PdHspParsedObject*>(hsp->clone());
    delete hsp;
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(2, clone->pdList->count());
    EXPECT_EQ(0xFFFF, clone->pdList->get(1)->getEnclosureId());
    EXPECT_EQ(4, clone->pdList->get(1)->getSlot());
    ASSERT_EQ(2, clone->arrays->count());
    EXPECT_EQ(2, *clone->arrays->get(1));
    // An empty cell of the list is copied as array 0.
    ArrayList<unsigned int*> holes(4);
    holes.add(nullptr);
    PdHspParsedObject copied(47, static_cast<ArrayList<EnclSlotId*>*>(nullptr), &holes, 0, 1, 1, 1, 0);
    ASSERT_EQ(1, copied.arrays->count());
    EXPECT_EQ(0u, *copied.arrays->get(0));
    EXPECT_EQ(1, clone->enclAffinity);
    EXPECT_EQ(0, clone->revertible);
    delete clone;

    // A null drive list becomes an empty list, not a null pointer, so count() can be called on it.
    PdRebuildParsedObject rb(40, static_cast<ArrayList<EnclSlotId*>*>(nullptr), 627, 0);
    EXPECT_EQ(0, rb.pdList->count());
    EXPECT_EQ(627, rb.getOperation());
}

}  // namespace raid_drive_records_test
