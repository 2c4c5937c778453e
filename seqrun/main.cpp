#include "Seqrun.h"

int main(int argc, char** argv) { return seqrunMain(argc, argv); }
