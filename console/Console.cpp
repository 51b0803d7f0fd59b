// Choosing an entry, the length rule, the eight operations and the Execute command. Every input
// comes from the rows at the moment of execution; nothing is kept between runs.
#include "console/Console.h"

#include "console/FieldText.h"
#include "console/Messages.h"
#include "hllapi/ReturnCodes.h"

namespace console {

namespace {

using hllapi::CallFailure;
using hllapi::HllapiArgs;
using platform::BoxStyle;

// The row a refused argument was read from.
RowId RowOf(Refusal refusal) {
    switch (refusal) {
        case Refusal::DataTooLong:
            return RowId::Data;
        case Refusal::PositionOutOfRange:
            return RowId::Code;
        case Refusal::CountOutOfRange:
        case Refusal::None:
            break;
    }
    return RowId::Length;
}

}  // namespace

Console::Console(hllapi::Binding& binding, platform::MessageBoxes& boxes,
                 viewer::TextViewer& viewer, ConsoleShell& shell)
    : binding_(binding), boxes_(boxes), viewer_(viewer), shell_(shell) {}

void Console::SetObserver(FieldRowsObserver* observer) {
    observer_ = observer;
}

const FieldRow& Console::Row(RowId row) const {
    return rows_[static_cast<std::size_t>(row)];
}

FieldRow& Console::At(RowId row) {
    return rows_[static_cast<std::size_t>(row)];
}

void Console::SetCaption(RowId row, const std::wstring& caption) {
    At(row).caption = caption;
    if (observer_) observer_->RowCaptionSet(row, caption);
}

void Console::SetText(RowId row, const std::wstring& text) {
    At(row).text = text;
    if (observer_) observer_->RowTextSet(row, text);
}

void Console::SetEditable(RowId row, bool editable) {
    At(row).editable = editable;
    if (observer_) observer_->RowEditableSet(row, editable);
}

void Console::WriteNumber(RowId row, std::int32_t value) {
    SetText(row, std::to_wstring(value));
}

void Console::cboFunction_Click(int position) {
    if (calling_) return;
    const auto entries = Catalogue();
    if (position < 0 || position >= static_cast<int>(entries.size())) return;
    const FieldRoles& roles = entries[static_cast<std::size_t>(position)].roles;

    SetCaption(RowId::Data, roles.dataCaption);
    if (roles.editableBeforeText) SetEditable(RowId::Data, roles.dataEditable);
    // The window does not echo program writes back as changes, so the length rule runs here.
    SetText(RowId::Data, roles.dataText);
    txtData_Change();
    if (!roles.editableBeforeText) SetEditable(RowId::Data, roles.dataEditable);

    SetCaption(RowId::Length, roles.lengthCaption);
    if (roles.lengthFromData) {
        WriteNumber(RowId::Length, static_cast<std::int32_t>(Text(RowId::Data).size()));
    } else {
        SetText(RowId::Length, roles.lengthText);
    }
    SetEditable(RowId::Length, roles.lengthEditable);

    // Choosing an entry clears the return code the previous execution left.
    SetCaption(RowId::Code, roles.codeCaption);
    SetText(RowId::Code, L"");
    SetEditable(RowId::Code, roles.codeEditable);
}

void Console::txtData_Change() {
    // A count typed into an editable length row is overwritten here, as the user expects the
    // length to follow the text.
    WriteNumber(RowId::Length, static_cast<std::int32_t>(Text(RowId::Data).size()));
}

void Console::UserEdited(RowId row, const std::wstring& text) {
    At(row).text = text;
    if (row == RowId::Data) txtData_Change();
}

void Console::cmdExecute_Click(int position) {
    // One call at a time: a click that reaches the window while a call runs is not taken.
    if (calling_) return;
    const auto entries = Catalogue();
    if (position >= 0 && position < static_cast<int>(entries.size())) {
        switch (entries[static_cast<std::size_t>(position)].operation) {
            case Operation::ConnectPresentationSpace:
                ConnectPresentationSpace();
                break;
            case Operation::DisconnectPresentationSpace:
                DisconnectPresentationSpace();
                break;
            case Operation::SendKey:
                SendKey();
                break;
            case Operation::CopyPresentationSpace:
                CopyPresentationSpace();
                break;
            case Operation::SearchPresentationSpace:
                SearchPresentationSpace();
                break;
            case Operation::QueryCursorLocation:
                QueryCursorLocation();
                break;
            case Operation::CopyStringToPresentationSpace:
                CopyStringToPresentationSpace();
                break;
            case Operation::SetCursorPosition:
                SetCursorPosition();
                break;
        }
    } else {
        boxes_.Show(kNoFunctionText, kNoFunctionCaption, BoxStyle::Information);
    }
    // Once the program has been told to end, nothing more is done.
    if (ended_) return;
    shell_.FocusFunctionList();
}

bool Console::Refuse(const Argument& argument, std::int32_t defaultPosition) {
    if (!argument.Refused()) return false;
    Refusal refusal = argument.refusal;
    // Where the user cannot edit the length, it is the data's count: the text is what to fix.
    if (refusal == Refusal::CountOutOfRange && !Row(RowId::Length).editable) {
        refusal = Refusal::DataTooLong;
    }
    boxes_.Show(RefusalMessage(refusal, Row(RowOf(refusal)).caption, defaultPosition),
                platform::ApplicationTitle, BoxStyle::Plain);
    return true;
}

hllapi::CallFailure Console::Bind(HllapiArgs& args, hllapi::CallFault& fault) {
    struct Calling {
        bool& flag;
        explicit Calling(bool& f) : flag(f) { flag = true; }
        ~Calling() { flag = false; }
    } calling(calling_);
    return binding_.Call(args, fault);
}

void Console::ReportFault(const CatalogueEntry& entry, const hllapi::CallFault& fault) {
    // A library the user ended gets no box: the user chose it, and the rows say the rest.
    std::wstring text = CallFaultMessage(entry.text, fault);
    if (!text.empty()) boxes_.Show(text, platform::ApplicationTitle, BoxStyle::Plain);
    if (fault.inProcess && fault.kind == hllapi::FaultKind::Crashed) {
        // The library ran in this process: nothing in it can be trusted any more.
        ended_ = true;
        shell_.EndProgramNow();
    }
}

bool Console::RefuseUnsendable(const std::wstring& text) {
    std::wstring lost = binding_.Codes().CharactersNotHeld(text);
    if (lost.empty()) return false;
    // The code page would send a question mark in each one's place: a search would find, and a
    // copy would write, a text the user never typed.
    boxes_.Show(NotHeldMessage(Row(RowId::Data).caption, lost), platform::ApplicationTitle,
                BoxStyle::Plain);
    return true;
}

bool Console::CallEmulator(Operation operation, HllapiArgs& args) {
    const CatalogueEntry& entry = EntryOf(operation);
    args.function = entry.function;
    hllapi::CallFault fault;
    CallFailure failure = Bind(args, fault);
    if (failure == CallFailure::None && fault.kind == hllapi::FaultKind::None) return true;
    // A failed call wrote nothing: the rows stay as the user left them, and the next call
    // tries to bind the library again.
    if (failure != CallFailure::None) {
        boxes_.Show(CallFailureMessage(entry.text, failure, binding_.FailedLibraryBits()),
                    platform::ApplicationTitle, BoxStyle::Plain);
    } else {
        ReportFault(entry, fault);
    }
    return false;
}

void Console::ConnectPresentationSpace() {
    const CatalogueEntry& entry = EntryOf(Operation::ConnectPresentationSpace);
    const std::wstring& session = entry.fixedData;
    HllapiArgs args{entry.function, session, static_cast<std::int32_t>(session.size()), 0};
    hllapi::CallFault fault;
    CallFailure failure = Bind(args, fault);
    if (failure == CallFailure::None && fault.kind != hllapi::FaultKind::None) {
        ReportFault(entry, fault);
        return;
    }
    if (failure == CallFailure::LoadFailure) {
        // The library is there but unusable: nothing this console does can work without it.
        boxes_.Show(LoadFailureText(binding_.FailedLibraryBits()), kLoadFailureCaption,
                    BoxStyle::Critical);
        ended_ = true;
        shell_.EndProgramNow();
        return;
    }
    if (failure != CallFailure::None) {
        // Not found, or without the entry point: said so, and the code row stays empty, so a
        // failure never looks like a successful connect.
        boxes_.Show(CallFailureMessage(entry.text, failure), platform::ApplicationTitle,
                    BoxStyle::Plain);
        return;
    }
    WriteNumber(RowId::Code, args.position);
    hllapi::DecodeMessage(args.position, boxes_);
}

void Console::DisconnectPresentationSpace() {
    const std::wstring& session = EntryOf(Operation::DisconnectPresentationSpace).fixedData;
    HllapiArgs args{0, session, static_cast<std::int32_t>(session.size()), 0};
    if (!CallEmulator(Operation::DisconnectPresentationSpace, args)) return;
    WriteNumber(RowId::Code, args.position);
    hllapi::DecodeMessage(args.position, boxes_);
}

void Console::SendKey() {
    const OperationDefaults& defaults = EntryOf(Operation::SendKey).defaults;
    std::wstring data =
        IsNonBlank(Text(RowId::Data)) ? Text(RowId::Data) : std::wstring(defaults.data);
    if (RefuseUnsendable(data)) return;
    Argument count = CountRule(Text(RowId::Length), data);
    if (Refuse(count, defaults.position)) return;
    HllapiArgs args{0, data, count.value, 0};
    if (!CallEmulator(Operation::SendKey, args)) return;
    WriteNumber(RowId::Code, args.position);
    hllapi::DecodeMessage(args.position, boxes_);
}

void Console::CopyPresentationSpace() {
    const hllapi::FunctionInfo& info = *EntryOf(Operation::CopyPresentationSpace).info;
    HllapiArgs args{0, std::wstring(static_cast<std::size_t>(info.bufferBytes), L' '), 0, 0};
    if (!CallEmulator(Operation::CopyPresentationSpace, args)) return;
    WriteNumber(RowId::Code, args.position);
    hllapi::DecodeMessage(args.position, boxes_);
    // 1 means not connected: there is no screen to show. Every other code, errors included,
    // still shows what came back.
    if (args.position != 1) viewer_.ShowText(args.data);
}

void Console::SearchPresentationSpace() {
    const OperationDefaults& defaults = EntryOf(Operation::SearchPresentationSpace).defaults;
    std::wstring data =
        IsNonEmpty(Text(RowId::Data)) ? Text(RowId::Data) : std::wstring(defaults.data);
    if (RefuseUnsendable(data)) return;
    Argument count = CountRule(Text(RowId::Length), data);
    if (Refuse(count, defaults.position)) return;
    Argument start = PositionRule(Text(RowId::Code), defaults.position);
    if (Refuse(start, defaults.position)) return;
    HllapiArgs args{0, data, count.value, start.value};
    if (!CallEmulator(Operation::SearchPresentationSpace, args)) return;
    // The emulator writes the found position into the length argument.
    WriteNumber(RowId::Length, args.length);
    WriteNumber(RowId::Code, args.position);
    hllapi::DecodeMessage(args.position, boxes_);
}

void Console::QueryCursorLocation() {
    HllapiArgs args{0, L"", 0, 0};
    if (!CallEmulator(Operation::QueryCursorLocation, args)) return;
    // The emulator writes the cursor position into the length argument.
    WriteNumber(RowId::Length, args.length);
    WriteNumber(RowId::Code, args.position);
    hllapi::DecodeMessage(args.position, boxes_);
}

void Console::CopyStringToPresentationSpace() {
    const OperationDefaults& defaults =
        EntryOf(Operation::CopyStringToPresentationSpace).defaults;
    std::wstring data =
        IsNonBlank(Text(RowId::Data)) ? Text(RowId::Data) : std::wstring(defaults.data);
    if (RefuseUnsendable(data)) return;
    Argument count = CountRule(Text(RowId::Length), data);
    if (Refuse(count, defaults.position)) return;
    Argument target = PositionRule(Text(RowId::Code), defaults.position);
    if (Refuse(target, defaults.position)) return;
    HllapiArgs args{0, data, count.value, target.value};
    if (!CallEmulator(Operation::CopyStringToPresentationSpace, args)) return;
    WriteNumber(RowId::Code, args.position);
    hllapi::DecodeMessage(args.position, boxes_);
}

void Console::SetCursorPosition() {
    const std::int32_t defaultCursor = EntryOf(Operation::SetCursorPosition).defaults.position;
    Argument target = PositionRule(Text(RowId::Code), defaultCursor);
    if (Refuse(target, defaultCursor)) return;
    HllapiArgs args{0, L"", 0, target.value};
    if (!CallEmulator(Operation::SetCursorPosition, args)) return;
    WriteNumber(RowId::Code, args.position);
    hllapi::DecodeMessage(args.position, boxes_);
}

}  // namespace console
