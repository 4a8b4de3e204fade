#pragma once

#include <cstdint>

namespace xls {

// What rows, columns and cells need of the cell-format (XF) table: each of
// them holds one reference on the XF entry it uses and moves it when its
// format changes. Built-in entries are never counted, so calls on them are
// cheap no-ops. Implemented by TXLSStyleXFs.
class XFReferences {
public:
    virtual ~XFReferences() = default;
    virtual void AddRef(int32_t index) = 0;
    // `count` references at once, for many new cells of one format.
    virtual void AddRefs(int32_t index, int32_t count) = 0;
    virtual void Release(int32_t index) = 0;
    // Release of `from` (without the guard on a positive count), then AddRef of `to`.
    virtual void Retarget(int32_t from, int32_t to) = 0;
};

}  // namespace xls
