// Each text: length pair 85 (133-byte packet), command pair 26 (NV read), the item number's low
// byte, then when needed its high byte and an instance index. Items 0x20, 0x21, 0x25 and 0xB2
// are read for the instances 0 to 4; the short text stands for instance 0.
#include "data/nv_item_list.h"

const char* const kNvItemList[kNvItemListEntries] = {
    "85266B",     "852620",     "8526200001", "8526200002", "8526200003", "8526200004",
    "852621",     "8526210001", "8526210002", "8526210003", "8526210004", "852625",
    "8526250001", "8526250002", "8526250003", "8526250004", "852628",     "85263E",
    "85263F",     "852640",     "852641",     "8526A5",     "8526B2",     "8526B20001",
    "8526B20002", "8526B20003", "8526B20004", "8526E5",     "8526E6",     "85267F",
    "852680",     "852681",     "852684",     "852685",     "8526CB01",   "8526CC01",
    "852686",     "8526CD01",   "852688",     "85268A",     "8526CA01",   "8526CB",
    "852682",     "8526CE01",   "8526E101",   "852694",     "852695",     "852696",
    "85269D",     "85269E",     "85269F",     "END",
};
