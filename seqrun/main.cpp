/*
 * Prepares the standard streams, runs seqrunMain and exits with finishOutput's result.
 */
#include "seqrun/Seqrun.h"
#include "stdstreams/stdstreams.h"

int main(int argc, char** argv) {
    stdstreams::openClosedOntoNull();
    return stdstreams::finishOutput("Seqrun", seqrunMain(argc, argv));
}
