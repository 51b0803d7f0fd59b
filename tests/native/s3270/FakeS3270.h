// A small stand-in for s3270 behind its script port: a 24 x 80 formatted screen (any other size
// on request), a cursor, a keyboard that locks after an AID key or on an operator error, a host
// that answers only when a test makes it write, and the replies s3270 4.1 gives, byte for byte,
// each checked once against the real one (Wait() with its time-out, the queries, ReadBuffer's
// modified bit). It records every action, and every key typed while the keyboard was locked,
// which real s3270 must never be sent.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

class FakeS3270 {
  public:
    static constexpr int kRows = 24;
    static constexpr int kColumns = 80;
    static constexpr int kSize = kRows * kColumns;
    // The input field on the last row: positions 1860 to 1919 (offsets 1859 to 1918).
    static constexpr int kInputStart = 1859;
    static constexpr int kInputEnd = 1918;

    FakeS3270();

    // An unformatted screen of newRows x newColumns, text in its first and last positions, the
    // cursor at the first; the status line reports the size.
    void SetSize(int newRows, int newColumns);

    // The reply bytes for one action line (without its line end).
    std::string Script(std::string_view action);

    // What the host sends: text from an offset, and the keyboard unlocked, as a host's answer
    // does. Applied at once, or by the next Wait() for output or an unlocked keyboard when it is
    // pending (the host answering while s3270 waits); a Wait() with nothing pending times out.
    struct HostWrite {
        int offset = 0;
        std::wstring text;
    };
    void Receive(const HostWrite& write);
    std::optional<HostWrite> pendingHostWrite;

    // State, for tests to arrange and check.
    int rows = kRows;
    int columns = kColumns;
    std::wstring screen;                 // rows x columns characters; L'\0' is a null
    std::map<int, unsigned> attributes;  // offset -> field attribute byte
    int cursor = 0;
    char keyboard = 'U';
    bool hostConnected = true;
    int hostRecords = 1;  // 3270 records received from the host (Query(StatsRx))
    std::vector<std::string> actions;
    int typedWhileLocked = 0;

    int Size() const { return rows * columns; }
    std::wstring Row(int row) const;  // nulls and attributes as spaces
    std::string StatusLine() const;

  private:
    int Model() const;
    bool IsProtected(int offset) const;
    int FieldEnd(int offset) const;  // the offset of the next attribute
    void MarkModified(int offset);   // sets the modified bit of the field holding offset
    std::string Ok(const std::vector<std::string>& data = {}) const;
    std::string Error(const std::vector<std::string>& data) const;
    std::string Type(std::wstring_view text);
};

}  // namespace testing_support
