#pragma once
// The store's file work, shared by CCAMsg_Init and the store functions.

#include "ccamsg.h"

namespace ccamsg {

// Makes "ccamsg.bin" a whole 8352-byte file: creates a missing one; a short one keeps its whole slots
// and CRC entries, the rest becomes empty. 0, or -1 when it cannot be written.
int prepareFile();
// Whether new normal messages wait, and the start notice that tells the user interface so.
bool hasNewNormal();
void startNotice();
// Stores a new message as CCAMsg_File_SaveOneMessage does, then, when it was not stored before,
// hands the stored record (with its index) to the display callback. 0, or -1.
int storeAndShow(const IrdMsgInfo_t &record);

}  // namespace ccamsg
