// The functions that read the screen's fields, from ReadBuffer(Ascii): Copy PS to String, Query
// Field Attribute, Search Field, Find Field Position and Length, and the two field copies.
#include <algorithm>
#include <cstring>

#include "emulators/s3270/Bridge.h"

namespace s3270 {

namespace rc = hllapi::rc;

std::optional<std::pair<ScreenBuffer, Status>> Bridge::ReadScreen() {
    auto reply = Ask("ReadBuffer(Ascii)");
    if (!reply) return std::nullopt;
    auto screen = ParseScreenBuffer(reply->data, reply->status.rows, reply->status.columns);
    if (!screen) return std::nullopt;
    return std::make_pair(std::move(*screen), reply->status);
}

std::string Bridge::ShownBytes(const ScreenBuffer& screen, int first, int count) const {
    std::wstring shown;
    shown.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        wchar_t c = screen.text[static_cast<std::size_t>((first + i) % screen.Size())];
        // s3270 shows a null as a blank; so do all of the bridge's copies.
        shown.push_back(c == L'\0' ? L' ' : c);
    }
    // One byte per position, whatever the code page: a character it holds only as two bytes,
    // or not at all, becomes '?'.
    std::string bytes = codePage_.ToAnsi(shown);
    if (bytes.size() != shown.size()) {
        bytes.clear();
        for (wchar_t c : shown) {
            std::string one = codePage_.ToAnsi(std::wstring_view(&c, 1));
            bytes.push_back(one.size() == 1 ? one[0] : '?');
        }
    }
    if (parameters_.attributes) {
        for (int i = 0; i < count; ++i) {
            int value = screen.attribute[static_cast<std::size_t>((first + i) % screen.Size())];
            if (value >= 0) bytes[static_cast<std::size_t>(i)] = static_cast<char>(value);
        }
    }
    return bytes;
}

std::int32_t Bridge::CopyPresentationSpaceToString(const hllapi::Call& call) {
    const std::int32_t length = *call.length;
    if (length <= 0) return rc::kParameterError;
    auto read = ReadScreen();
    if (!read) return rc::kSystemError;
    const auto& [screen, status] = *read;
    const int size = screen.Size();
    if (call.position < 1 || call.position > size) return rc::kInvalidPosition;
    if (length > size - call.position + 1) return rc::kParameterError;
    std::string bytes = ShownBytes(screen, call.position - 1, length);
    std::memcpy(call.data, bytes.data(), bytes.size());
    return status.KeyboardUnlocked() ? rc::kOk : rc::kInhibited;
}

std::int32_t Bridge::QueryFieldAttribute(std::int32_t* length, std::int32_t position) {
    auto read = ReadScreen();
    if (!read) return rc::kSystemError;
    const ScreenBuffer& screen = read->first;
    if (position < 1 || position > screen.Size()) return rc::kInvalidPosition;
    if (!screen.formatted) {
        *length = 0;
        return rc::kNotFound;
    }
    // s3270 shows the attribute byte with its two high bits set, as this function gives it.
    *length = screen.attribute[static_cast<std::size_t>(screen.FieldAttribute(position - 1))];
    return rc::kOk;
}

std::int32_t Bridge::SearchField(const hllapi::Call& call) {
    std::string_view text;
    if (std::int32_t code = ReadText(call, hllapi::kLargestPresentationSpace, text);
        code != rc::kOk) {
        return code;
    }
    auto read = ReadScreen();
    if (!read) return rc::kSystemError;
    const ScreenBuffer& screen = read->first;
    const int size = screen.Size();
    if (call.position < 1 || call.position > size) return rc::kInvalidPosition;
    *call.length = 0;
    const int attribute = screen.FieldAttribute(call.position - 1);
    if (attribute < 0) return rc::kNotFound;
    // The field as one run of text from its first position, also where it wraps around the
    // screen's end; a position on the attribute searches the field the attribute starts.
    const int first = screen.FieldStart(attribute);
    const std::string field = ShownBytes(screen, first, screen.FieldLength(attribute));
    std::size_t from = 0;
    if (parameters_.searchFrom && call.position - 1 != attribute) {
        from = static_cast<std::size_t>((call.position - 1 - first + size) % size);
    }
    std::size_t found = parameters_.searchBackward ? field.rfind(text) : field.find(text, from);
    if (found == std::string::npos || found < from) return rc::kNotFound;
    *call.length = (first + static_cast<int>(found)) % size + 1;
    return rc::kOk;
}

std::int32_t Bridge::FindField(const hllapi::Call& call, bool wantLength) {
    const std::string_view code(call.data, 2);
    static constexpr std::string_view kCodes[] = {"  ", "T ", "P ", "N ", "NP", "NU", "PP", "PU"};
    if (std::find(std::begin(kCodes), std::end(kCodes), code) == std::end(kCodes)) {
        return rc::kParameterError;
    }
    auto read = ReadScreen();
    if (!read) return rc::kSystemError;
    const ScreenBuffer& screen = read->first;
    const int size = screen.Size();
    if (call.position < 1 || call.position > size) return rc::kInvalidPosition;
    *call.length = 0;
    const int current = screen.FieldAttribute(call.position - 1);
    if (current < 0) return rc::kNotFound;
    int target = current;
    if (code[0] == 'N' || code[0] == 'P') {
        const int step = code[0] == 'N' ? 1 : -1;
        target = -1;
        // The next (or previous) attribute of the kind asked for, around the screen; the field
        // the search started from is not one of them.
        for (int k = 1; k < size; ++k) {
            const int at = ((current + step * k) % size + size) % size;
            const int value = screen.attribute[static_cast<std::size_t>(at)];
            if (value < 0) continue;
            const bool isProtected = (value & 0x20) != 0;
            if ((code[1] == 'P' && !isProtected) || (code[1] == 'U' && isProtected)) continue;
            target = at;
            break;
        }
        if (target < 0) return rc::kNotFound;
    }
    const int length = screen.FieldLength(target);
    if (length == 0) return rc::kZeroLengthField;
    *call.length = wantLength ? length : screen.FieldStart(target) + 1;
    return rc::kOk;
}

std::int32_t Bridge::CopyStringToField(const hllapi::Call& call) {
    std::string_view bytes;
    if (std::int32_t code = ReadText(call, hllapi::kLargestPresentationSpace, bytes);
        code != rc::kOk) {
        return code;
    }
    std::wstring text = FromCaller(bytes);
    if (!Typeable(text)) return rc::kParameterError;
    auto read = ReadScreen();
    if (!read) return rc::kSystemError;
    const auto& [screen, status] = *read;
    if (call.position < 1 || call.position > screen.Size()) return rc::kInvalidPosition;
    const int attribute = screen.FieldAttribute(call.position - 1);
    if (attribute < 0) return rc::kNotFound;
    const int length = screen.FieldLength(attribute);
    if (length == 0) return rc::kZeroLengthField;
    if (!status.KeyboardUnlocked() || screen.Refuses(screen.FieldStart(attribute))) {
        return rc::kInhibited;
    }
    // The string goes to the start of the field, wherever in it the position points; typing
    // on past the field's end would lock the keyboard, so only what fits is typed.
    std::int32_t code = rc::kOk;
    if (text.size() > static_cast<std::size_t>(length)) {
        text.resize(static_cast<std::size_t>(length));
        code = rc::kTruncated;
    }
    std::int32_t typed = TypeAt(screen.FieldStart(attribute), text, status.CursorOffset());
    return typed == rc::kOk ? code : typed;
}

std::int32_t Bridge::CopyFieldToString(const hllapi::Call& call) {
    const std::int32_t length = *call.length;
    if (length <= 0) return rc::kParameterError;
    auto read = ReadScreen();
    if (!read) return rc::kSystemError;
    const ScreenBuffer& screen = read->first;
    if (call.position < 1 || call.position > screen.Size()) return rc::kInvalidPosition;
    const int attribute = screen.FieldAttribute(call.position - 1);
    if (attribute < 0) return rc::kNotFound;
    const int size = screen.FieldLength(attribute);
    if (size == 0) return rc::kZeroLengthField;
    const int count = std::min(size, length);
    std::string bytes = ShownBytes(screen, screen.FieldStart(attribute), count);
    std::memcpy(call.data, bytes.data(), bytes.size());
    return size > length ? rc::kTruncated : rc::kOk;
}

}  // namespace s3270
