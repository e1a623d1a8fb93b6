// What a document stand-in's undo records saw: the records opened and
// closed, refused while `refuse` is set or one is open.
#pragma once

#include <cstdint>

struct UndoLog {
    bool refuse = false;
    bool open = false;
    int32_t type = 0;
    int32_t records = 0; // closed ones
    int32_t result = 0;

    bool Begin(int32_t recordType)
    {
        if (refuse || open)
            return false;
        open = true;
        type = recordType;
        return true;
    }
    void End(int32_t recordResult)
    {
        open = false;
        result = recordResult;
        ++records;
    }
};
