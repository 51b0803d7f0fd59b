// Marshalling and binding of the WinHLLAPI entry point, independent of the platform.
#include "hllapi/Binding.h"

namespace hllapi {

CallFault EntryPoint::CallWith(std::int32_t* function, std::string& buffer, std::int32_t* length,
                               std::int32_t* position) {
    Call(function, buffer.data(), length, position);
    return {};
}

Binding::Binding(LibraryLoader& loader, const platform::CodePage& codePage)
    : loader_(loader), codePage_(codePage) {}

std::string MarshalBuffer(const platform::CodePage& codePage, std::wstring_view text, std::int32_t count,
                          std::size_t* textBytes) {
    std::string buffer = codePage.ToAnsi(text);
    *textBytes = buffer.size();
    // The count is the emulator's to trust; where it runs past the text the emulator would read
    // past our buffer, so zeros stand in for the missing bytes.
    std::size_t wanted = buffer.size() + 1;
    if (count > 0 && static_cast<std::size_t>(count) + 1 > wanted) {
        wanted = static_cast<std::size_t>(count) + 1;
    }
    buffer.resize(wanted, '\0');
    return buffer;
}

CallFailure Binding::Call(HllapiArgs& args, CallFault& fault) {
    fault = CallFault{};
    if (!entry_) {
        // A failed binding is not remembered: the library may appear before the next call.
        LoadResult loaded = loader_.Load();
        failedBits_ = loaded.entry ? 0 : loaded.libraryBits;
        if (!loaded.entry) {
            if (loaded.failure == CallFailure::None && loaded.fault.kind != FaultKind::None) {
                fault = std::move(loaded.fault);
                return CallFailure::None;
            }
            return loaded.failure == CallFailure::None ? CallFailure::LoadFailure : loaded.failure;
        }
        entry_ = std::move(loaded.entry);
    }

    std::size_t textBytes = 0;
    std::string buffer = MarshalBuffer(codePage_, args.data, args.length, &textBytes);
    std::int32_t function = args.function;
    std::int32_t length = args.length;
    std::int32_t position = args.position;
    fault = entry_->CallWith(&function, buffer, &length, &position);
    if (fault.kind != FaultKind::None) {
        // Whatever the library left in the arguments is not its answer.
        if (fault.libraryEnded) entry_.reset();
        return CallFailure::None;
    }

    // The whole text comes back, whatever the emulator wrote into it, zero bytes included; the
    // padding beyond it is ours and is not read.
    if (textBytes > buffer.size()) textBytes = buffer.size();
    args.data = codePage_.FromAnsi(std::string_view(buffer.data(), textBytes));
    args.length = length;
    args.position = position;
    return CallFailure::None;
}

CallFailure Binding::Call(HllapiArgs& args) {
    CallFault fault;
    CallFailure failure = Call(args, fault);
    return fault.kind == FaultKind::None ? failure : CallFailure::LoadFailure;
}

std::wstring DescribeFailure(CallFailure failure) {
    switch (failure) {
        case CallFailure::None:
            return L"";
        case CallFailure::LoadFailure:
            return L"The emulator library whllapi.dll was found but could not be loaded.";
        case CallFailure::LibraryNotFound:
            return L"The emulator library whllapi.dll was not found.";
        case CallFailure::EntryPointNotFound:
            return L"The emulator library whllapi.dll does not export the WinHLLAPI entry point.";
    }
    return L"";
}

}  // namespace hllapi
