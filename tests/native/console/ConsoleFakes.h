// A console wired to fakes: a real binding over the shared fake loader and code page, and
// message boxes, viewer, shell and row observer that all write into one ordered log.
#pragma once

#include <string>
#include <vector>

#include "console/Console.h"
#include "tests/native/support/Fakes.h"

namespace console_testing {

inline std::wstring RowName(console::RowId row) {
    switch (row) {
        case console::RowId::Data:
            return L"data";
        case console::RowId::Length:
            return L"length";
        case console::RowId::Code:
            return L"code";
    }
    return L"?";
}

struct ShownBox {
    std::wstring text;
    std::wstring caption;
    platform::BoxStyle style;
};

// Everything the console did to the outside, in order, as short lines such as
// "text code 0", "box RAVURO_ROZ_UDIVUD", "viewer", "focus".
struct Log {
    std::vector<std::wstring> lines;
    std::vector<ShownBox> boxes;
    std::vector<std::wstring> viewed;
    int focus = 0;
    int ended = 0;
};

class LogBoxes final : public platform::MessageBoxes {
  public:
    explicit LogBoxes(Log& log) : log_(log) {}
    void Show(const std::wstring& text, const std::wstring& caption,
              platform::BoxStyle style) override {
        log_.boxes.push_back({text, caption, style});
        log_.lines.push_back(L"box " + caption);
    }

  private:
    Log& log_;
};

class LogViewer final : public viewer::TextViewer {
  public:
    explicit LogViewer(Log& log) : log_(log) {}
    void ShowText(const std::wstring& s) override {
        log_.viewed.push_back(s);
        log_.lines.push_back(L"viewer");
    }

  private:
    Log& log_;
};

class LogShell final : public console::ConsoleShell {
  public:
    explicit LogShell(Log& log) : log_(log) {}
    void FocusFunctionList() override {
        ++log_.focus;
        log_.lines.push_back(L"focus");
    }
    void EndProgramNow() override {
        ++log_.ended;
        log_.lines.push_back(L"end");
    }

  private:
    Log& log_;
};

class LogObserver final : public console::FieldRowsObserver {
  public:
    explicit LogObserver(Log& log) : log_(log) {}
    void RowCaptionSet(console::RowId row, const std::wstring& caption) override {
        log_.lines.push_back(L"caption " + RowName(row) + L" " + caption);
    }
    void RowTextSet(console::RowId row, const std::wstring& text) override {
        log_.lines.push_back(L"text " + RowName(row) + L" " + text);
    }
    void RowEditableSet(console::RowId row, bool editable) override {
        log_.lines.push_back(L"editable " + RowName(row) + (editable ? L" yes" : L" no"));
    }

  private:
    Log& log_;
};

inline bool operator==(const console::FieldRow& a, const console::FieldRow& b) {
    return a.caption == b.caption && a.text == b.text && a.editable == b.editable;
}

struct Rows {
    console::FieldRow data, length, code;
    bool operator==(const Rows&) const = default;
};

struct ConsoleHarness {
    testing_support::FakeLoader loader;
    testing_support::FakeCodePage codePage;
    hllapi::Binding binding{loader, codePage};
    Log log;
    LogBoxes boxes{log};
    LogViewer viewer{log};
    LogShell shell{log};
    LogObserver observer{log};
    console::Console console{binding, boxes, viewer, shell};

    ConsoleHarness() { console.SetObserver(&observer); }

    Rows Snapshot() const {
        return {console.Row(console::RowId::Data), console.Row(console::RowId::Length),
                console.Row(console::RowId::Code)};
    }
    const std::wstring& Text(console::RowId row) const { return console.Row(row).text; }
    // Chooses an entry, then forgets what that wrote, so a test sees only what follows.
    void Choose(int position) {
        console.cboFunction_Click(position);
        log.lines.clear();
    }
    // Acts as the emulator: sets the return code and, when given, the length argument.
    void EmulatorAnswers(std::int32_t returnCode, std::int32_t length = -1) {
        loader.behaviour = [returnCode, length](std::int32_t*, char*, std::int32_t* len,
                                                std::int32_t* position) {
            if (length >= 0) *len = length;
            *position = returnCode;
        };
    }
};

}  // namespace console_testing
