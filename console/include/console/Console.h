// The console's engine: the field rows, choosing a catalogue entry, the length rule, the eight
// operations and the Execute command. The main window shows what it writes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/ArgumentRules.h"
#include "console/Catalogue.h"
#include "console/FieldRows.h"
#include "hllapi/Binding.h"
#include "platform/MessageBox.h"
#include "viewer/TextViewer.h"

namespace console {

// What the engine needs from the window that hosts it.
class ConsoleShell {
  public:
    virtual ~ConsoleShell() = default;
    virtual void FocusFunctionList() = 0;
    // Ends the process at once, without closing the windows one by one. Should it return (as a
    // test's shell does), the engine does nothing more.
    virtual void EndProgramNow() = 0;
};

class Console {
  public:
    Console(hllapi::Binding& binding, platform::MessageBoxes& boxes, viewer::TextViewer& viewer,
            ConsoleShell& shell);

    // Told of every write to the rows, in the order made; may be null.
    void SetObserver(FieldRowsObserver* observer);
    const FieldRow& Row(RowId row) const;

    // Gives the rows the field roles of the entry at position; -1 and other positions change
    // nothing.
    void cboFunction_Click(int position);
    // Keeps the length text equal to the data text's character count.
    void txtData_Change();
    // Text the user typed into a row's box: stored without telling the observer (the box
    // already shows it); for the data row the length rule then runs and is told.
    void UserEdited(RowId row, const std::wstring& text);
    // Runs the operation of the entry at position (the list's selection, or -1), then gives
    // the focus back to the Function list.
    void cmdExecute_Click(int position);

    // The operations, each reading and writing the rows as they are now.
    void ConnectPresentationSpace();
    void DisconnectPresentationSpace();
    void SendKey();
    void CopyPresentationSpace();
    void SearchPresentationSpace();
    void QueryCursorLocation();
    void CopyStringToPresentationSpace();
    void SetCursorPosition();

    // A call is on its way to the library: the window keeps painting meanwhile, and an Execute
    // or a choice of entry that arrives then is not taken.
    bool Calling() const { return calling_; }

  private:
    FieldRow& At(RowId row);
    const std::wstring& Text(RowId row) const { return Row(row).text; }
    void WriteNumber(RowId row, std::int32_t value);
    // Shows why the argument was refused, naming the field it came from; true when refused.
    bool Refuse(const Argument& argument, std::int32_t defaultPosition);
    // One call; on a failure shows what went wrong and returns false (nothing was written).
    bool CallEmulator(Operation operation, hllapi::HllapiArgs& args);
    // The binding's call, with calling_ set while it runs.
    hllapi::CallFailure Bind(hllapi::HllapiArgs& args, hllapi::CallFault& fault);
    // Tells what became of a call that came to nothing; a library that crashed inside this
    // program ends it.
    void ReportFault(const CatalogueEntry& entry, const hllapi::CallFault& fault);
    // Shows which characters of the text the code page cannot hold; true when there are any.
    bool RefuseUnsendable(const std::wstring& text);
    void SetCaption(RowId row, const std::wstring& caption);
    void SetText(RowId row, const std::wstring& text);
    void SetEditable(RowId row, bool editable);

    hllapi::Binding& binding_;
    platform::MessageBoxes& boxes_;
    viewer::TextViewer& viewer_;
    ConsoleShell& shell_;
    FieldRowsObserver* observer_ = nullptr;
    std::array<FieldRow, 3> rows_;
    bool ended_ = false;  // set once EndProgramNow has been asked for
    bool calling_ = false;
};

}  // namespace console
