// The shared line-attribute operations of the kinds that carry a line type
// and a width class at the head of their record.
#pragma once

#include "entities/rsvt.h"

template <class Record>
class CKRsVtLined : public CKRsVt, public Record {
public:
    int GetLineAttr(int32_t& lineType, int32_t& widthClass) const override
    {
        lineType = this->lineType;
        widthClass = this->widthClass;
        return 1;
    }
    int SetLineAttr(int32_t lineType, int32_t widthClass, int which) override
    {
        if (which != 2)
            this->lineType = lineType;
        if (which != 1)
            this->widthClass = widthClass;
        return 1;
    }
};
