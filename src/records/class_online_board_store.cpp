/*
 * Creates the one store on first use and hands out its address.
 */
#include "records/class_online_board_store.h"

ClassOnlineBoardStore* ClassOnlineBoardStore::GetInstance() {
  static ClassOnlineBoardStore store;
  return &store;
}
