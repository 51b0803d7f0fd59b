// The console's three field rows (data, length, code): caption, text and editable flag each.
// The engine writes them; the main window mirrors every write, in the order it is made.
#pragma once

#include <string>

namespace console {

enum class RowId { Data, Length, Code };

struct FieldRow {
    std::wstring caption;
    std::wstring text;
    bool editable = false;
};

// Told of every write to the rows, in order. The window implements it to show the rows.
class FieldRowsObserver {
public:
    virtual ~FieldRowsObserver() = default;
    virtual void RowCaptionSet(RowId row, const std::wstring& caption) = 0;
    virtual void RowTextSet(RowId row, const std::wstring& text) = 0;
    virtual void RowEditableSet(RowId row, bool editable) = 0;
};

}  // namespace console
