/*
 * Each script sends one AT command before its never-sent "END" entry.
 */
#include "link/at_scripts.h"

const char* const kPreUpdateScript[] = {"AT*SKT*SETPN=0\r", "END"};
const char* const kPostUpdateScript[] = {"AT$CUSTID=RIVURIZ\r", "END"};
